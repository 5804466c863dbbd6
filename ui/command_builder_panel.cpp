#include "ui/command_builder_panel.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace domira {

namespace {

// The small X-10 emblem between the House and Unit frames.
class X10Emblem : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(QColor(64, 0, 0), 1.5));
        p.setBrush(QColor(128, 0, 0));
        p.drawEllipse(r);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(std::max(6, height() / 4));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("X-10"));
    }
};

QFont WithBold(QFont f, bool bold) {
    f.setBold(bold);
    return f;
}

QLabel* BorderedLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setFont(WithBold(label->font(), true));
    return label;
}

struct OptionPlace {
    int option;
    const char* caption;
    int left, top, width; // twips in the "X-10 Command" frame
};

// Three columns: the unit functions, the interface-specific ones, and the "all" functions.
constexpr std::array<OptionPlace, BuilderOptionCount> OptionPlaces{{
    {OptOn, "On", 90, 450, 1680},
    {OptOff, "Off", 90, 750, 1680},
    {OptDim, "Dim", 90, 1050, 1680},
    {OptStatusRequest, "Status Request", 90, 1350, 1680},
    {OptXLightOn, "X-Light ON", 1830, 450, 1290},
    {OptFadeOff, "Fade OFF", 1830, 750, 1290},
    {OptBrighten, "Brighten", 1830, 1050, 1290},
    {OptLightsOn, "Lights ON", 3180, 450, 1260},
    {OptLightsOff, "Lights OFF", 3180, 750, 1260},
    {OptUnitsOff, "Units OFF", 3180, 1050, 1260},
}};

} // namespace

CommandBuilderPanel::CommandBuilderPanel(const int16_t& interfaceType, QWidget* parent)
    : QGroupBox(QStringLiteral("Command Builder"), parent), interfaceType_(interfaceType) {
    setObjectName(QStringLiteral("frmCommandBuilder0"));
    frames_[0] = this;
    build();
}

int CommandBuilderPanel::px(int twips) const {
    return static_cast<int>(std::lround(twips * logicalDpiY() / 1440.0));
}

void CommandBuilderPanel::place(QWidget* w, int left, int top, int width, int height) const {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

void CommandBuilderPanel::build() {
    buildHouseUnit();
    buildCommands();
    buildBrightness();
    buildDescription();
    buildButtons();
    // Only the caption of this frame turns bold; what it holds keeps its own weight.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child))
            w->setFont(WithBold(font(), false));
}

void CommandBuilderPanel::buildHouseUnit() {
    const std::array<const char*, 2> captions{"House", "Unit"};
    const std::array<const char*, 2> initial{"P", "16"};
    const std::array<int, 2> lefts{90, 1590};
    for (int i = 0; i < 2; ++i) {
        auto* frame = new QGroupBox(QString::fromLatin1(captions[i]), this);
        frame->setObjectName(QStringLiteral("frmCommandBuilder%1").arg(i + 1));
        place(frame, lefts[i], 240, 840, 1320);
        frames_[i + 1] = frame;

        lblCB_[i] = BorderedLabel(frame, QString::fromLatin1(initial[i]));
        lblCB_[i]->setObjectName(QStringLiteral("lblCB%1").arg(i));
        place(lblCB_[i], 90, 570, 390, 300);

        vslCB_[i] = new QScrollBar(Qt::Vertical, frame);
        vslCB_[i]->setObjectName(QStringLiteral("vslCB%1").arg(i));
        vslCB_[i]->setRange(0, 15);
        vslCB_[i]->setPageStep(4);
        place(vslCB_[i], 540, 240, 225, 990);
        connect(vslCB_[i], &QScrollBar::valueChanged, this, [this, i](int v) {
            lblCB_[i]->setText(
                QString::fromStdString(i == 0 ? HouseLabelText(v) : UnitLabelText(v)));
        });
    }

    picture3_ = new X10Emblem(this);
    picture3_->setObjectName(QStringLiteral("Picture3"));
    place(picture3_, 990, 630, 540, 540);
}

void CommandBuilderPanel::buildCommands() {
    auto* frame = new QGroupBox(QStringLiteral("X-10 Command"), this);
    frame->setObjectName(QStringLiteral("frmCommandBuilder3"));
    place(frame, 90, 1620, 4470, 1740);
    frames_[3] = frame;

    auto* group = new QButtonGroup(this);
    for (const OptionPlace& p : OptionPlaces) {
        auto* option = new QRadioButton(QString::fromLatin1(p.caption), frame);
        option->setObjectName(QStringLiteral("optX10Cmd%1").arg(p.option));
        place(option, p.left, p.top, p.width, 300);
        group->addButton(option, p.option);
        optX10Cmd_[static_cast<size_t>(p.option)] = option;
        connect(option, &QRadioButton::clicked, this, [this, o = p.option] { optionClicked(o); });
    }
    optX10Cmd_[OptOn]->setChecked(true);

    lblALL_ = new QLabel(QStringLiteral("ALL"), frame);
    lblALL_->setObjectName(QStringLiteral("lblALL"));
    QFont f = WithBold(lblALL_->font(), true);
    f.setUnderline(true);
    lblALL_->setFont(f);
    place(lblALL_, 3450, 210, 600, 240);
}

void CommandBuilderPanel::buildBrightness() {
    auto* frame = new QGroupBox(QStringLiteral("Brightness"), this);
    frame->setObjectName(QStringLiteral("frmCommandBuilder4"));
    place(frame, 2520, 240, 2040, 1320);
    frames_[4] = frame;

    lblBrightness_ = new QLabel(QStringLiteral("0.00%"), frame);
    lblBrightness_->setObjectName(QStringLiteral("lblBrightness"));
    lblBrightness_->setAlignment(Qt::AlignCenter);
    place(lblBrightness_, 60, 330, 1920, 270);

    sdrBrightness_ = new QSlider(Qt::Horizontal, frame);
    sdrBrightness_->setObjectName(QStringLiteral("sdrBrightness"));
    sdrBrightness_->setRange(0, 15);
    sdrBrightness_->setPageStep(1);
    sdrBrightness_->setTickPosition(QSlider::TicksBelow);
    sdrBrightness_->setTickInterval(1);
    place(sdrBrightness_, 90, 690, 1860, 420);
    connect(sdrBrightness_, &QSlider::valueChanged, this, [this] { refreshBrightnessLabel(); });
}

void CommandBuilderPanel::buildDescription() {
    auto* frame = new QGroupBox(QStringLiteral("Description"), this);
    frame->setObjectName(QStringLiteral("frmCommandBuilder5"));
    place(frame, 90, 3420, 4470, 720);
    frames_[5] = frame;

    txtDesc_ = new QLineEdit(frame);
    txtDesc_->setObjectName(QStringLiteral("txtDesc"));
    txtDesc_->setMaxLength(DescriptionTypingLimit);
    place(txtDesc_, 120, 270, 4230, 330);
    connect(txtDesc_, &QLineEdit::textEdited, this, [this] { descriptionEdited(); });
}

void CommandBuilderPanel::buildButtons() {
    const std::array<const char*, 3> captions{"OK", "Cancel", "Apply"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("cmdCommandBuilder%1").arg(i));
        button->setAutoDefault(false);
        place(button, 465 + i * 1320, 4230, 1080, 360);
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (onButton)
                onButton(i);
        });
        cmdCommandBuilder_[static_cast<size_t>(i)] = button;
    }
}

void CommandBuilderPanel::enableCommandBuilder(bool enable) {
    enabled_ = enable;
    for (int i = 0; i < BuilderOptionCount; ++i)
        optX10Cmd_[static_cast<size_t>(i)]->setEnabled(enable &&
                                                       OptionAvailable(i, interfaceType_));
    for (QGroupBox* frame : frames_)
        frame->setEnabled(enable);
    for (QPushButton* button : cmdCommandBuilder_)
        button->setEnabled(enable);
    for (int i = 0; i < 2; ++i) {
        vslCB_[static_cast<size_t>(i)]->setEnabled(enable);
        lblCB_[static_cast<size_t>(i)]->setEnabled(enable);
    }
    lblALL_->setEnabled(enable);
    txtDesc_->setEnabled(enable);
    setBrightnessEnabled(enable && IsLevelOption(selectedOption(), interfaceType_));
    // The caption shows at a glance whether the builder is in use.
    QFont f = font();
    f.setBold(enable);
    setFont(f);
    picture3_->setVisible(enable);
}

void CommandBuilderPanel::setSliderMaximum(int maximum) {
    sdrBrightness_->setMaximum(maximum);
}

void CommandBuilderPanel::preset(bool clearDescription) {
    sdrBrightness_->setValue(0);
    vslCB_[0]->setValue(15);
    vslCB_[1]->setValue(15);
    selectOption(OptOn);
    if (clearDescription)
        setDescription(QString());
}

void CommandBuilderPanel::load(const LoadedLine& loaded) {
    if (loaded.desc)
        setDescription(QString::fromStdString(*loaded.desc));
    if (loaded.house)
        vslCB_[0]->setValue(*loaded.house);
    if (loaded.unit)
        vslCB_[1]->setValue(*loaded.unit);
    if (loaded.option)
        selectOption(*loaded.option);
    if (loaded.slider)
        sdrBrightness_->setValue(*loaded.slider);
    if (loaded.valid)
        refreshBrightnessLabel();
}

std::string CommandBuilderPanel::composeLine() const {
    return ComposeLine(txtDesc_->text().toStdString(), lblCB_[0]->text().toStdString(),
                       lblCB_[1]->text().toStdString(), selectedOption(), interfaceType_,
                       sdrBrightness_->value());
}

void CommandBuilderPanel::selectOption(int option) {
    optX10Cmd_[static_cast<size_t>(option)]->setChecked(true);
    optionClicked(option);
}

int CommandBuilderPanel::selectedOption() const {
    for (int i = 0; i < BuilderOptionCount; ++i)
        if (optX10Cmd_[static_cast<size_t>(i)]->isChecked())
            return i;
    return -1;
}

void CommandBuilderPanel::optionClicked(int option) {
    // While only displaying, the brightness controls keep their state.
    if (!enabled_ || interfaceType_ < 0 || interfaceType_ > 2)
        return;
    if (IsLevelOption(option, interfaceType_)) {
        setBrightnessEnabled(true);
        refreshBrightnessLabel();
        return;
    }
    setBrightnessEnabled(false);
    sdrBrightness_->setValue(0);
    lblBrightness_->clear();
}

void CommandBuilderPanel::setBrightnessEnabled(bool on) {
    frames_[4]->setEnabled(on);
    lblBrightness_->setEnabled(on);
    sdrBrightness_->setEnabled(on);
}

void CommandBuilderPanel::refreshBrightnessLabel() {
    lblBrightness_->setText(QString::fromStdString(
        BrightnessLabelText(interfaceType_, selectedOption(), sdrBrightness_->value())));
}

// The limit holds typing only: a longer description from a hand-edited file is shown and kept
// whole (a line edit would cut it at its maximum length), and typing cannot make it longer.
void CommandBuilderPanel::setDescription(const QString& text) {
    txtDesc_->setMaxLength(std::max(DescriptionTypingLimit, static_cast<int>(text.size())));
    txtDesc_->setText(text);
}

void CommandBuilderPanel::descriptionEdited() {
    const QString text = txtDesc_->text();
    txtDesc_->setMaxLength(std::max(DescriptionTypingLimit, static_cast<int>(text.size())));
    QString filtered = text;
    filtered.replace(QLatin1Char('~'), QLatin1Char(','))
        .replace(QLatin1Char('='), QLatin1Char('-'));
    if (filtered == text)
        return;
    int cursor = txtDesc_->cursorPosition();
    txtDesc_->setText(filtered);
    txtDesc_->setCursorPosition(cursor);
}

} // namespace domira

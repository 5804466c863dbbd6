#include "ui/command_builder_panel.h"

#include "ui/keyboard_access.h"
#include "ui/screen_units.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>

#include <algorithm>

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

// A house or unit scroll bar. Value 0 is its top end, as on any vertical scroll bar; the thumb is
// painted over in a colour of its own, since some styles draw it so like the groove that the
// empty part of the groove passes for it. It takes the focus from Tab and shows that it has it.
class ValueScrollBar : public QScrollBar {
public:
    explicit ValueScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarSlider, this);
        QPainter p(this);
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        p.fillRect(thumb.adjusted(1, 1, -1, -1),
                   palette().color(group, isEnabled() ? QPalette::Highlight : QPalette::Mid));
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 1, Qt::DotLine));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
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
    const char* tip;
};

// Three columns: the unit functions, the interface-specific ones, and the "all" functions.
constexpr std::array<OptionPlace, BuilderOptionCount> OptionPlaces{{
    {OptOn, "On", 90, 450, 1680, "Switch the unit on"},
    {OptOff, "Off", 90, 750, 1680, "Switch the unit off"},
    {OptDim, "Dim", 90, 1050, 1680, "Dim the unit by the level below"},
    {OptStatusRequest, "Status Request", 90, 1350, 1680, "Ask the unit for its state"},
    {OptXLightOn, "X-Light ON", 1830, 450, 1290, "Switch the unit on at the level below"},
    {OptFadeOff, "Fade OFF", 1830, 750, 1290, "Fade the unit off"},
    {OptBrighten, "Brighten", 1830, 1050, 1290, "Brighten the unit by the level below"},
    {OptLightsOn, "Lights ON", 3180, 450, 1260, "Switch every light of the house on"},
    {OptLightsOff, "Lights OFF", 3180, 750, 1260, "Switch every light of the house off"},
    {OptUnitsOff, "Units OFF", 3180, 1050, 1260, "Switch every unit of the house off"},
}};

} // namespace

CommandBuilderPanel::CommandBuilderPanel(const int& interfaceType, QWidget* parent)
    : QGroupBox(QStringLiteral("Command Builder"), parent), interfaceType_(interfaceType) {
    setObjectName(QStringLiteral("frmCommandBuilder0"));
    frames_[0] = this;
    Describe(this, QStringLiteral("Command Builder"),
             QStringLiteral("Composes one user command; New or Edit starts it"));
    build();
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
    const std::array<const char*, 2> frameTips{"The house letter of the command, A to P",
                                               "The unit number of the command, 1 to 16"};
    const std::array<const char*, 2> barTips{"Up arrow toward P, down arrow toward A",
                                             "Up arrow toward 16, down arrow toward 1"};
    for (int i = 0; i < 2; ++i) {
        auto* frame = new QGroupBox(QString::fromLatin1(captions[i]), this);
        frame->setObjectName(QStringLiteral("frmCommandBuilder%1").arg(i + 1));
        PlaceTwips(frame, lefts[i], 240, 840, 1320);
        frames_[i + 1] = frame;

        lblCB_[i] = BorderedLabel(frame, QString::fromLatin1(initial[i]));
        lblCB_[i]->setObjectName(QStringLiteral("lblCB%1").arg(i));
        PlaceTwips(lblCB_[i], 90, 570, 390, 300);

        vslCB_[i] = new ValueScrollBar(frame);
        vslCB_[i]->setObjectName(QStringLiteral("vslCB%1").arg(i));
        vslCB_[i]->setRange(0, 15);
        vslCB_[i]->setPageStep(4);
        PlaceTwips(vslCB_[i], 540, 240, 225, 990);
        Describe(frame, QString::fromLatin1(captions[i]), QString::fromLatin1(frameTips[i]));
        Describe(lblCB_[i], QString(), QString::fromLatin1(frameTips[i]));
        Describe(vslCB_[i], QString(), QString::fromLatin1(barTips[i]));
        // The value itself (15 for "A") means nothing to the user: the name says the letter.
        auto nameBar = [this, i, caption = QString::fromLatin1(captions[i])] {
            vslCB_[i]->setAccessibleName(caption + ' ' + lblCB_[i]->text().trimmed());
        };
        connect(vslCB_[i], &QScrollBar::valueChanged, this, [this, i, nameBar](int v) {
            lblCB_[i]->setText(
                QString::fromStdString(i == 0 ? HouseLabelText(v) : UnitLabelText(v)));
            nameBar();
        });
        nameBar();
    }

    picture3_ = new X10Emblem(this);
    picture3_->setObjectName(QStringLiteral("Picture3"));
    Describe(picture3_, QStringLiteral("X-10"),
             QStringLiteral("Shown while the builder is in use"));
    PlaceTwips(picture3_, 990, 630, 540, 540);
}

void CommandBuilderPanel::buildCommands() {
    auto* frame = new QGroupBox(QStringLiteral("X-10 Command"), this);
    frame->setObjectName(QStringLiteral("frmCommandBuilder3"));
    PlaceTwips(frame, 90, 1620, 4470, 1740);
    frames_[3] = frame;

    Describe(frame, QStringLiteral("X-10 Command"),
             QStringLiteral("The function the command sends"));
    auto* group = new QButtonGroup(this);
    for (const OptionPlace& p : OptionPlaces) {
        auto* option = new QRadioButton(QString::fromLatin1(p.caption), frame);
        option->setObjectName(QStringLiteral("optX10Cmd%1").arg(p.option));
        PlaceTwips(option, p.left, p.top, p.width, 300);
        group->addButton(option, p.option);
        optX10Cmd_[static_cast<size_t>(p.option)] = option;
        Describe(option, QString(), QString::fromLatin1(p.tip));
        connect(option, &QRadioButton::clicked, this, [this, o = p.option] { optionClicked(o); });
    }
    optX10Cmd_[OptOn]->setChecked(true);
    TabToCheckedOption(group);

    lblALL_ = new QLabel(QStringLiteral("ALL"), frame);
    lblALL_->setObjectName(QStringLiteral("lblALL"));
    QFont f = WithBold(lblALL_->font(), true);
    f.setUnderline(true);
    lblALL_->setFont(f);
    PlaceTwips(lblALL_, 3450, 210, 600, 240);
    Describe(lblALL_, QString(),
             QStringLiteral("The functions below address every unit of the house"));
}

void CommandBuilderPanel::buildBrightness() {
    auto* frame = new QGroupBox(QStringLiteral("Brightness"), this);
    frame->setObjectName(QStringLiteral("frmCommandBuilder4"));
    PlaceTwips(frame, 2520, 240, 2040, 1320);
    frames_[4] = frame;
    Describe(frame, QStringLiteral("Brightness"),
             QStringLiteral("The level of Dim, Brighten, X-Light ON and Lights OFF"));

    lblBrightness_ = new QLabel(QStringLiteral("0.00%"), frame);
    lblBrightness_->setObjectName(QStringLiteral("lblBrightness"));
    lblBrightness_->setAlignment(Qt::AlignCenter);
    PlaceTwips(lblBrightness_, 60, 330, 1920, 270);
    Describe(lblBrightness_, lblBrightness_->text(), QStringLiteral("The level the command sends"));

    sdrBrightness_ = new QSlider(Qt::Horizontal, frame);
    sdrBrightness_->setObjectName(QStringLiteral("sdrBrightness"));
    sdrBrightness_->setRange(0, 15);
    sdrBrightness_->setPageStep(1);
    sdrBrightness_->setTickPosition(QSlider::TicksBelow);
    sdrBrightness_->setTickInterval(1);
    PlaceTwips(sdrBrightness_, 90, 690, 1860, 420);
    Describe(sdrBrightness_, QStringLiteral("Brightness level"),
             QStringLiteral("Right arrow for a higher level"));
    connect(sdrBrightness_, &QSlider::valueChanged, this, [this] { refreshBrightnessLabel(); });
}

void CommandBuilderPanel::buildDescription() {
    auto* frame = new QGroupBox(QStringLiteral("Description"), this);
    frame->setObjectName(QStringLiteral("frmCommandBuilder5"));
    PlaceTwips(frame, 90, 3420, 4470, 720);
    frames_[5] = frame;
    Describe(frame, QStringLiteral("Description"),
             QStringLiteral("The name of the command in the tray menu"));

    txtDesc_ = new QLineEdit(frame);
    txtDesc_->setObjectName(QStringLiteral("txtDesc"));
    txtDesc_->setMaxLength(DescriptionTypingLimit);
    PlaceTwips(txtDesc_, 120, 270, 4230, 330);
    Describe(txtDesc_, QStringLiteral("Description"),
             QStringLiteral("Up to 20 characters; the name of the command in the tray menu"));
    connect(txtDesc_, &QLineEdit::textEdited, this, [this] { descriptionEdited(); });
}

void CommandBuilderPanel::buildButtons() {
    const std::array<const char*, 3> captions{"OK", "Cancel", "Apply"};
    const std::array<const char*, 3> tips{"Store the command and close the builder",
                                          "Close the builder without storing the command",
                                          "Store the command and go on building"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("cmdCommandBuilder%1").arg(i));
        button->setAutoDefault(false);
        PlaceTwips(button, 465 + i * 1320, 4230, 1080, 360);
        Describe(button, QString(), QString::fromLatin1(tips[static_cast<size_t>(i)]));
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
    showBrightness(QString());
}

void CommandBuilderPanel::showBrightness(const QString& text) {
    lblBrightness_->setText(text);
    lblBrightness_->setAccessibleName(text.isEmpty() ? QStringLiteral("No level") : text);
}

void CommandBuilderPanel::focusFirstControl() {
    vslCB_[0]->setFocus(Qt::OtherFocusReason);
}

void CommandBuilderPanel::setBrightnessEnabled(bool on) {
    frames_[4]->setEnabled(on);
    lblBrightness_->setEnabled(on);
    sdrBrightness_->setEnabled(on);
}

void CommandBuilderPanel::refreshBrightnessLabel() {
    showBrightness(QString::fromStdString(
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
    const QString filtered = QString::fromStdString(FilterDescription(text.toStdString()));
    if (filtered == text)
        return;
    int cursor = txtDesc_->cursorPosition();
    txtDesc_->setText(filtered);
    txtDesc_->setCursorPosition(cursor);
}

} // namespace domira

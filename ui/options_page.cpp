#include "ui/options_page.h"

#include "core/engine/domira.h"
#include "core/window_rules/options_apply.h"
#include "core/window_rules/window_controls.h"
#include "ui/keyboard_access.h"
#include "ui/screen_units.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <vector>

namespace domira {

namespace {

struct Place {
    int left, top, width, height; // twips, relative to the enclosing frame
};

constexpr std::array<int, 4> PortTops{210, 610, 1010, 1410};
constexpr std::array<int, 3> CheckTops{210, 540, 870};

} // namespace

struct OptionsPage::Impl {
    Impl(Domira& a, WindowControls& w, OptionsPage& p) : app(a), window(w), page(p) {}

    Domira& app;
    WindowControls& window;
    OptionsPage& page;
    std::array<QGroupBox*, 6> frmOptions{}; // 0 is the page itself
    std::array<QRadioButton*, 9> optComm{}; // 1..8
    QCheckBox* chkMonopolize = nullptr;
    // One for each row of the interface table, in its order.
    std::vector<QRadioButton*> optInterface;
    std::array<QCheckBox*, 3> chkInterfaceOpts{};
    std::array<QRadioButton*, 4> optClockRefreshRate{};
    std::array<QCheckBox*, 3> chkGeneralOpts{};
    QLabel* lblNote = nullptr;
    bool settingUp = false;

    void place(QWidget* w, const Place& at) const;
    QGroupBox* frame(int index, const char* caption, QWidget* parent, const Place& at);
    template <class Button>
    Button* button(const QString& name, const QString& caption, QWidget* parent, const Place& at);

    void build();
    void buildCommPort();
    void buildInterface();
    void buildInterfaceOptions();
    void buildGeneralOptions();
    void buildNote();

    OptionControls read() const;
    void write(const OptionControls& c);

    void monopolizeRule();
    void clockRule();
    void interfaceRule(int chosen);
};

// The design's twips, widened where this desktop's text needs more room and the frame has it.
void OptionsPage::Impl::place(QWidget* w, const Place& at) const {
    QRect r = TwipsRect(at.left, at.top, at.width, at.height);
    const QSize hint = w->sizeHint();
    if (auto* parent = w->parentWidget(); parent && parent != &page) {
        const int room = parent->width() - r.left() - ToPixels(45);
        r.setWidth(std::max(r.width(), std::min(hint.width(), room)));
    }
    r.setHeight(std::max(r.height(), hint.height()));
    w->setGeometry(r);
}

QGroupBox* OptionsPage::Impl::frame(int index, const char* caption, QWidget* parent,
                                    const Place& at) {
    auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QStringLiteral("frmOptions%1").arg(index));
    PlaceTwips(box, at.left, at.top, at.width, at.height);
    frmOptions[static_cast<size_t>(index)] = box;
    return box;
}

template <class Button>
Button* OptionsPage::Impl::button(const QString& name, const QString& caption, QWidget* parent,
                                  const Place& at) {
    auto* b = new Button(caption, parent);
    b->setObjectName(name);
    place(b, at);
    return b;
}

void OptionsPage::Impl::build() {
    // The layout is drawn in twips for the design's 8-point text.
    QFont f = page.font();
    f.setPointSize(8);
    page.setFont(f);
    page.setObjectName(QStringLiteral("frmOptions0"));
    buildCommPort();
    buildInterface();
    buildInterfaceOptions();
    buildGeneralOptions();
    buildNote();
    // As designed: both wait for their enabling rule.
    chkInterfaceOpts[0]->setEnabled(false);
    clockRule();
    ClearGroupBoxTitles(&page);
}

void OptionsPage::Impl::buildCommPort() {
    QGroupBox* box = frame(1, "CommPort", &page, {135, 180, 3525, 1905});
    auto* group = new QButtonGroup(&page);
    for (int n = 1; n <= 8; ++n) {
        const int column = (n - 1) / 4, row = (n - 1) % 4;
        optComm[static_cast<size_t>(n)] = button<QRadioButton>(
            QStringLiteral("optComm%1").arg(n), QString::number(n), box,
            {column == 0 ? 90 : 810, PortTops[static_cast<size_t>(row)], 525, 330});
        group->addButton(optComm[static_cast<size_t>(n)], n);
        Describe(optComm[static_cast<size_t>(n)], QString(),
                 QStringLiteral("Serial port %1").arg(n));
    }
    TabToCheckedOption(group);
    Describe(box, QString(), QStringLiteral("The serial port of the interface"));
    chkMonopolize =
        button<QCheckBox>(QStringLiteral("chkMonopolize"), QStringLiteral("Monopolize\nCommPort"),
                          box, {1890, 600, 1200, 705});
    Describe(chkMonopolize, QStringLiteral("Monopolize CommPort"),
             QStringLiteral("Keep the port open between commands; needed to log incoming "
                            "transmissions"));
    QObject::connect(chkMonopolize, &QCheckBox::toggled, &page, [this] {
        if (!settingUp)
            monopolizeRule();
    });
}

// The first three models where the design puts them; the others in a second column to the right
// of the widest of those (CM10A/CM11A), on the same rows, going on down that column should the
// table ever outgrow two columns of three (the layout test then says whether it still fits).
void OptionsPage::Impl::buildInterface() {
    QGroupBox* box = frame(2, "X10 Interface", &page, {3870, 180, 3525, 1905});
    constexpr std::array<int, 3> Tops{240, 690, 1200};
    constexpr std::array<int, 3> DesignWidths{1000, 1815, 1000};
    constexpr int DesignLeft = 500, SecondLeft = 2400, SecondWidth = 1035, Pitch = 480;
    auto* group = new QButtonGroup(&page);
    const auto models = AllInterfaceTraits();
    for (size_t i = 0; i < models.size(); ++i) {
        // Models beyond the design's: the second column, row by row, then on down it.
        const bool design = i < Tops.size();
        const size_t k = i - Tops.size();
        const Place at =
            design
                ? Place{DesignLeft, Tops[i], DesignWidths[i], 330}
                : Place{SecondLeft,
                        k < Tops.size() ? Tops[k] : Tops.back() + Pitch * static_cast<int>(k - 2),
                        SecondWidth, 330};
        auto* b = button<QRadioButton>(QStringLiteral("optInterface%1").arg(i),
                                       QString::fromLatin1(models[i].optionCaption), box, at);
        group->addButton(b, static_cast<int>(i));
        Describe(b, QString(), QString::fromLatin1(models[i].optionTip));
        optInterface.push_back(b);
    }
    TabToCheckedOption(group);
    Describe(box, QString(), QStringLiteral("The model of the X10 interface"));
    QObject::connect(group, &QButtonGroup::idToggled, &page, [this](int id, bool on) {
        if (on && !settingUp)
            interfaceRule(id);
    });
}

void OptionsPage::Impl::buildInterfaceOptions() {
    QGroupBox* box = frame(3, "Interface Options", &page, {135, 2130, 3525, 2595});
    const std::array<const char*, 3> captions{
        "Log Incoming Transmissions", "Log Outgoing Transmissions", "Display X-10 Interface Clock"};
    for (int i = 0; i < 3; ++i)
        chkInterfaceOpts[static_cast<size_t>(i)] = button<QCheckBox>(
            QStringLiteral("chkInterfaceOpts%1").arg(i), QString::fromLatin1(captions[i]), box,
            {90, CheckTops[static_cast<size_t>(i)], 2625, 300});
    Describe(box, QString(), QStringLiteral("What is logged, and the interface clock"));
    Describe(chkInterfaceOpts[0], QString(),
             QStringLiteral("Log what the interface hears; needs Monopolize CommPort"));
    Describe(chkInterfaceOpts[1], QString(), QStringLiteral("Log every command sent"));
    Describe(chkInterfaceOpts[2], QString(),
             QStringLiteral("Show the interface clock in the status bar"));
    QObject::connect(chkInterfaceOpts[2], &QCheckBox::toggled, &page, [this] {
        if (!settingUp)
            clockRule();
    });

    QGroupBox* refresh = frame(4, "Refresh Clock Display", box, {135, 1200, 3255, 1275});
    const std::array<const char*, 4> captions4{"Every Minute", "Every 5 Minutes",
                                               "Every 10 Minutes", "On Demand"};
    const std::array<Place, 4> places{
        {{90, 240, 1335, 285}, {90, 540, 1605, 285}, {90, 870, 1650, 285}, {1800, 540, 1290, 285}}};
    auto* group = new QButtonGroup(&page);
    for (int i = 0; i < 4; ++i) {
        optClockRefreshRate[static_cast<size_t>(i)] = button<QRadioButton>(
            QStringLiteral("optClockRefreshRate%1").arg(i), QString::fromLatin1(captions4[i]),
            refresh, places[static_cast<size_t>(i)]);
        group->addButton(optClockRefreshRate[static_cast<size_t>(i)], i);
        Describe(optClockRefreshRate[static_cast<size_t>(i)], QString(),
                 QStringLiteral("How often the clock in the status bar is read"));
    }
    TabToCheckedOption(group);
    Describe(refresh, QString(), QStringLiteral("How often the clock in the status bar is read"));
}

void OptionsPage::Impl::buildGeneralOptions() {
    QGroupBox* box = frame(5, "General Options", &page, {3870, 2130, 3525, 1275});
    const std::array<const char*, 3> captions{
        "Persistent Window Position", "Right Click To Configure", "Show Description Only in Menu"};
    for (int i = 0; i < 3; ++i)
        chkGeneralOpts[static_cast<size_t>(i)] = button<QCheckBox>(
            QStringLiteral("chkGeneralOpts%1").arg(i), QString::fromLatin1(captions[i]), box,
            {90, CheckTops[static_cast<size_t>(i)], 2610, 300});
    Describe(box, QString(), QStringLiteral("The window and the tray menu"));
    Describe(chkGeneralOpts[0], QString(), QStringLiteral("Open the window where it was last"));
    Describe(chkGeneralOpts[1], QString(),
             QStringLiteral("A left click on the tray icon opens the menu, a right click this "
                            "window"));
    Describe(chkGeneralOpts[2], QString(),
             QStringLiteral("The tray menu shows each command by its description"));
}

void OptionsPage::Impl::buildNote() {
    lblNote = new QLabel(QStringLiteral("Note: updates to Options will not be effected until you "
                                        "click the 'OK' button below."),
                         &page);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNote->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblNote->setMargin(ToPixels(30));
    QFont f = lblNote->font();
    f.setBold(true);
    lblNote->setFont(f);
    QPalette palette = lblNote->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    lblNote->setPalette(palette);
    PlaceTwips(lblNote, 3870, 3540, 3525, 1185);
    Describe(lblNote, QString(), QStringLiteral("Note"));
}

OptionControls OptionsPage::Impl::read() const {
    OptionControls c;
    for (size_t n = 1; n <= 8; ++n)
        if (optComm[n]->isChecked())
            c.commPort = static_cast<int>(n);
    c.monopolize = chkMonopolize->isChecked();
    const auto models = AllInterfaceTraits();
    for (size_t i = 0; i < optInterface.size(); ++i)
        if (optInterface[i]->isChecked())
            c.interfaceKind = models[i].kind;
    c.logIncoming = chkInterfaceOpts[0]->isChecked();
    c.logOutgoing = chkInterfaceOpts[1]->isChecked();
    c.displayClock = chkInterfaceOpts[2]->isChecked();
    for (size_t i = 0; i < optClockRefreshRate.size(); ++i)
        if (optClockRefreshRate[i]->isChecked())
            c.clockRefreshRate = RefreshRateButtons[i];
    c.persistentPosition = chkGeneralOpts[0]->isChecked();
    c.rightClickToConfigure = chkGeneralOpts[1]->isChecked();
    c.descriptionOnly = chkGeneralOpts[2]->isChecked();
    return c;
}

// Radio buttons are only ever checked here: their exclusive group clears the others.
void OptionsPage::Impl::write(const OptionControls& c) {
    if (c.commPort && *c.commPort >= 1 && *c.commPort <= 8)
        optComm[static_cast<size_t>(*c.commPort)]->setChecked(true);
    chkMonopolize->setChecked(c.monopolize);
    const auto models = AllInterfaceTraits();
    for (size_t i = 0; i < optInterface.size(); ++i)
        if (c.interfaceKind == models[i].kind)
            optInterface[i]->setChecked(true);
    chkInterfaceOpts[0]->setChecked(c.logIncoming);
    chkInterfaceOpts[1]->setChecked(c.logOutgoing);
    chkInterfaceOpts[2]->setChecked(c.displayClock);
    if (c.clockRefreshRate)
        if (int button = RefreshButtonForRate(*c.clockRefreshRate); button >= 0)
            optClockRefreshRate[static_cast<size_t>(button)]->setChecked(true);
    chkGeneralOpts[0]->setChecked(c.persistentPosition);
    chkGeneralOpts[1]->setChecked(c.rightClickToConfigure);
    chkGeneralOpts[2]->setChecked(c.descriptionOnly);
}

// A disabled Log Incoming keeps its check mark, which still applies.
void OptionsPage::Impl::monopolizeRule() {
    chkInterfaceOpts[0]->setEnabled(chkMonopolize->isChecked());
}

void OptionsPage::Impl::clockRule() {
    const bool on = chkInterfaceOpts[2]->isChecked();
    frmOptions[4]->setEnabled(on);
    for (QRadioButton* b : optClockRefreshRate)
        b->setEnabled(on);
}

// A disabled Menu Builder page marks a pending change of interface kind for the window's OK.
void OptionsPage::Impl::interfaceRule(int chosen) {
    if (!IncompatibleInterfaceChange(app.state.interfaceType, chosen)) {
        if (!window.tabEnabled(0))
            window.setTabEnabled(0, true);
        return;
    }
    window.setTabEnabled(0, false);
    app.platform.ui.messageBox(InterfaceWarningText, InterfaceWarningTitle, MsgIcon::Exclamation,
                               MsgButtons::Ok);
}

OptionsPage::OptionsPage(Domira& app, WindowControls& window, QWidget* parent)
    : QWidget(parent), impl_(new Impl(app, window, *this)) {
    impl_->build();
}

OptionsPage::~OptionsPage() {
    // The children's handlers reach into impl_: they go first.
    qDeleteAll(findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly));
    delete impl_;
}

void OptionsPage::showSettings() {
    Impl& d = *impl_;
    d.settingUp = true;
    d.write(ControlsFromSettings(d.app.state, d.read()));
    d.settingUp = false;
    // The rules follow the new values as after the user's clicks.
    d.monopolizeRule();
    d.clockRule();
    const int type = d.app.state.interfaceType;
    if (FindTraits(type))
        d.interfaceRule(type);
}

void OptionsPage::applySettings() {
    ApplyOptions(impl_->app, impl_->window, impl_->read());
}

} // namespace domira

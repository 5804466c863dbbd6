#include "page_world.h"

#include "core/window_rules/command_builder_rules.h"
#include "ui/menu_builder_page.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace domira::test {
namespace {

struct Builder : PageWorld<MenuBuilderPage>, ::testing::Test {
    void open(std::vector<std::string> lines, int kind = CP290) {
        app.state.interfaceType = kind;
        app.userCommands.lines = std::move(lines);
        makePage();
        page->disableCommandBuilder();
        page->windowOpening();
    }
    QListWidget* list() const { return find<QListWidget>("userCommands"); }
    QPushButton* cmd(int i) const {
        return find<QPushButton>(QStringLiteral("cmdMenuBuilder%1").arg(i));
    }
    QPushButton* builderCmd(int i) const {
        return find<QPushButton>(QStringLiteral("cmdCommandBuilder%1").arg(i));
    }
    QRadioButton* opt(int i) const {
        return find<QRadioButton>(QStringLiteral("optX10Cmd%1").arg(i));
    }
    QScrollBar* vsl(int i) const { return find<QScrollBar>(QStringLiteral("vslCB%1").arg(i)); }
    QString lblCB(int i) const { return find<QLabel>(QStringLiteral("lblCB%1").arg(i))->text(); }
    QSlider* slider() const { return find<QSlider>("sdrBrightness"); }
    QString brightness() const { return find<QLabel>("lblBrightness")->text(); }
    QLineEdit* desc() const { return find<QLineEdit>("txtDesc"); }
    QGroupBox* builderFrame() const { return find<QGroupBox>("frmCommandBuilder0"); }
    QMenu* popup() const { return find<QMenu>("mnuListPopup"); }
    QAction* popupEntry(int i) const {
        return find<QAction>(QStringLiteral("mnuListEdit%1").arg(i));
    }
    void select(int row) { list()->setCurrentRow(row); }
    int selected() const {
        auto items = list()->selectedItems();
        return items.isEmpty() ? -1 : list()->row(items.first());
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> lines;
        for (int i = 0; i < list()->count(); ++i)
            lines.push_back(list()->item(i)->text().toStdString());
        return lines;
    }
    void expectBrowsing() {
        EXPECT_TRUE(list()->isEnabled());
        EXPECT_TRUE(cmd(0)->isEnabled());
        EXPECT_FALSE(builderFrame()->isEnabled());
        EXPECT_TRUE(window.okCancel);
        EXPECT_EQ(window.tabs, (std::array<bool, 4>{true, true, true, true}));
    }
    QPoint rowPoint(int row) const { return list()->visualItemRect(list()->item(row)).center(); }
};

std::vector<std::string> Lines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back("L" + std::to_string(i) + "~A~ 1~ON");
    return lines;
}

TEST_F(Builder, NewThenOkAppendsTheDefaultCommand) {
    open({"Hall~B~ 3~DIM~8"});
    select(0);
    cmd(0)->click();
    EXPECT_FALSE(list()->isEnabled());
    EXPECT_FALSE(cmd(4)->isEnabled());
    EXPECT_FALSE(window.okCancel);
    EXPECT_EQ(window.tabs, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_TRUE(builderFrame()->isEnabled());
    EXPECT_TRUE(builderFrame()->font().bold());
    EXPECT_FALSE(desc()->font().bold());
    EXPECT_TRUE(find<QWidget>("Picture3")->isVisible() || !page->isVisible());
    EXPECT_FALSE(find<QWidget>("Picture3")->isHidden());
    EXPECT_EQ(lblCB(0), "A");
    EXPECT_EQ(lblCB(1), " 1");
    EXPECT_TRUE(opt(OptOn)->isChecked());
    EXPECT_FALSE(slider()->isEnabled());
    EXPECT_EQ(desc()->text(), "");

    builderCmd(0)->click();
    EXPECT_EQ(app.userCommands.lines, (std::vector<std::string>{"Hall~B~ 3~DIM~8", "~A~ 1~ON"}));
    EXPECT_EQ(shown(), app.userCommands.lines);
    EXPECT_EQ(selected(), 0); // adding does not move the selection
    expectBrowsing();
    EXPECT_FALSE(builderFrame()->font().bold());
    EXPECT_TRUE(find<QWidget>("Picture3")->isHidden());
}

TEST_F(Builder, SelectionLoadsEveryControl) {
    open({"Hall~B~ 3~DIM~8", "~C~~All Units OFF", "Up~P~ 16~BRIGHTEN~23"}, CM11A);
    select(0);
    EXPECT_EQ(desc()->text(), "Hall");
    EXPECT_EQ(vsl(0)->value(), 14);
    EXPECT_EQ(lblCB(0), "B");
    EXPECT_EQ(vsl(1)->value(), 13);
    EXPECT_EQ(lblCB(1), " 3");
    EXPECT_TRUE(opt(OptDim)->isChecked());
    EXPECT_EQ(slider()->value(), 7);
    EXPECT_EQ(brightness(), "8 Relative Step(s)");
    // Browsing: the builder only shows the line.
    EXPECT_FALSE(slider()->isEnabled());

    select(1); // an "all" line shows unit 1
    EXPECT_EQ(vsl(1)->value(), 15);
    EXPECT_EQ(lblCB(1), " 1");
    EXPECT_TRUE(opt(OptUnitsOff)->isChecked());
    EXPECT_EQ(slider()->value(), 0);
    EXPECT_EQ(brightness(), "");

    select(2);
    EXPECT_EQ(lblCB(0), "P");
    EXPECT_EQ(lblCB(1), " 16");
    EXPECT_EQ(slider()->value(), 22);
    EXPECT_EQ(brightness(), "23 Relative Step(s)");
}

TEST_F(Builder, TheDesignLabelsHoldUntilTheFirstChange) {
    open({"~P~ 16~ON"});
    EXPECT_EQ(lblCB(0), "P");
    EXPECT_EQ(lblCB(1), "16");
    EXPECT_EQ(brightness(), "0.00%");
    select(0); // the scroll bars do not move, so their labels stay
    EXPECT_EQ(lblCB(1), "16");
}

struct ToggleCase {
    int kind;
    std::array<bool, BuilderOptionCount> enabled;
};

TEST_F(Builder, ToggleEnablesTheOptionsOfTheInterface) {
    // Index: 0 Units OFF, 1 Lights ON, 2 On, 3 Off, 4 Fade OFF, 5 Dim, 6 X-Light ON,
    // 7 Lights OFF, 8 Brighten, 9 Status Request.
    for (const ToggleCase& c :
         {ToggleCase{CP290, {true, true, true, true, true, true, true, true, false, false}},
          ToggleCase{CM11A, {true, true, true, true, false, true, false, true, true, true}},
          ToggleCase{CP10A, {true, true, true, true, false, true, false, true, true, true}}}) {
        open({}, c.kind);
        for (int i = 0; i < BuilderOptionCount; ++i)
            EXPECT_FALSE(opt(i)->isEnabled()) << i;
        cmd(0)->click();
        for (int i = 0; i < BuilderOptionCount; ++i)
            EXPECT_EQ(opt(i)->isEnabled(), c.enabled[static_cast<size_t>(i)])
                << "kind " << c.kind << " option " << i;
    }
}

TEST_F(Builder, DimAtTheTopOfTheSliderPerInterface) {
    struct Row {
        int kind;
        int top;
        const char* label;
        const char* line;
    };
    for (Row r : {Row{CP290, 15, "16 = 100.0 %", "~A~ 1~DIM~16"},
                  Row{CM11A, 22, "23 Relative Step(s)", "~A~ 1~DIM~23"}}) {
        open({}, r.kind);
        cmd(0)->click();
        opt(OptDim)->click();
        EXPECT_TRUE(slider()->isEnabled());
        slider()->setValue(99);
        EXPECT_EQ(slider()->value(), r.top);
        EXPECT_EQ(brightness(), r.label);
        builderCmd(0)->click();
        EXPECT_EQ(app.userCommands.lines, std::vector<std::string>{r.line});
    }
}

TEST_F(Builder, LightsOffTakesALevelOnlyWithTheCp290) {
    open({}, CP290);
    cmd(0)->click();
    opt(OptLightsOff)->click();
    EXPECT_TRUE(slider()->isEnabled());
    slider()->setValue(4);
    builderCmd(2)->click();
    EXPECT_EQ(app.userCommands.lines.back(), "~A~~All Lights OFF~5");

    open({}, CM11A);
    cmd(0)->click();
    opt(OptLightsOff)->click();
    EXPECT_FALSE(slider()->isEnabled());
    builderCmd(0)->click();
    EXPECT_EQ(app.userCommands.lines.back(), "~A~~All Lights OFF");
}

TEST_F(Builder, OnAfterDimEmptiesAndResetsTheBrightness) {
    open({});
    cmd(0)->click();
    opt(OptDim)->click();
    slider()->setValue(7);
    EXPECT_EQ(brightness(), "8 = 46.7 %");
    opt(OptOn)->click();
    EXPECT_EQ(brightness(), "");
    EXPECT_EQ(slider()->value(), 0);
    EXPECT_FALSE(slider()->isEnabled());
    EXPECT_FALSE(find<QGroupBox>("frmCommandBuilder4")->isEnabled());
}

TEST_F(Builder, ScrollBarsAndDescriptionMakeTheLine) {
    open({});
    cmd(0)->click();
    vsl(0)->setValue(0);
    vsl(1)->setValue(4);
    QTest::keyClicks(desc(), "a~b=c");
    EXPECT_EQ(desc()->text(), "a,b-c");
    builderCmd(0)->click();
    EXPECT_EQ(app.userCommands.lines, std::vector<std::string>{"a,b-c~P~ 12~ON"});
}

TEST_F(Builder, DescriptionFiltersPastedTextAndHoldsTwentyCharacters) {
    open({});
    cmd(0)->click();
    QGuiApplication::clipboard()->setText("x~y=z");
    desc()->paste();
    EXPECT_EQ(desc()->text(), "x,y-z");
    desc()->clear();
    QTest::keyClicks(desc(), "123456789012345678901234");
    EXPECT_EQ(desc()->text(), "12345678901234567890");
}

TEST_F(Builder, ALongerDescriptionFromTheFileIsShownAndKeptWhole) {
    const std::string longDesc = "Garden lights by the pond"; // 25 characters, written by hand
    open({longDesc + "~A~ 1~ON"});
    select(0);
    EXPECT_EQ(desc()->text().toStdString(), longDesc);
    cmd(1)->click();
    QTest::keyClick(desc(), Qt::Key_End);
    QTest::keyClicks(desc(), "x"); // typing cannot make it longer
    EXPECT_EQ(desc()->text().toStdString(), longDesc);
    builderCmd(0)->click();
    EXPECT_EQ(app.userCommands.lines, std::vector<std::string>{longDesc + "~A~ 1~ON"});

    cmd(1)->click();
    QTest::keyClick(desc(), Qt::Key_End);
    QTest::keyClick(desc(), Qt::Key_Backspace);
    QTest::keyClicks(desc(), "d"); // past the limit a deleted character cannot be typed back
    EXPECT_EQ(desc()->text().toStdString(), longDesc.substr(0, 24));
    builderCmd(1)->click();

    cmd(0)->click(); // New starts from an empty description with the usual limit
    QTest::keyClicks(desc(), "123456789012345678901234");
    EXPECT_EQ(desc()->text(), "12345678901234567890");
}

struct NoticeCase {
    int lines;
    bool shown;
};

TEST_F(Builder, LimitNoticeOnlyAtExactly64) {
    for (NoticeCase c : {NoticeCase{63, false}, NoticeCase{64, true}, NoticeCase{65, false}}) {
        ui.boxes.clear();
        open(Lines(c.lines));
        cmd(0)->click();
        builderCmd(0)->click();
        ASSERT_EQ(ui.boxes.size(), c.shown ? 1u : 0u) << c.lines;
        EXPECT_EQ(app.userCommands.lines.size(), static_cast<size_t>(c.lines + 1)); // stored anyway
        if (c.shown) {
            EXPECT_EQ(ui.boxes[0].text, "A maximum of 64 menu commands will be retained.\r\n"
                                        "Any additional menu commands will be discarded\r\n"
                                        "when the program terminates.");
            EXPECT_EQ(ui.boxes[0].title, "Domira ~ Information");
            EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Information);
        }
    }
}

TEST_F(Builder, LimitNoticeOncePerRunAlsoInEditMode) {
    open(Lines(64));
    select(3);
    cmd(1)->click();
    builderCmd(2)->click(); // Apply in EDIT mode at 64 lines
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(app.userCommands.lines.size(), 64u);
    builderCmd(0)->click(); // still 64: never again
    cmd(0)->click();
    builderCmd(0)->click();
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(app.userCommands.lines.size(), 65u);
}

TEST_F(Builder, ApplyThreeTimesInAddModeAddsThreeLines) {
    open({"x~A~ 1~ON"});
    cmd(0)->click();
    for (int i = 0; i < 3; ++i)
        builderCmd(2)->click();
    EXPECT_EQ(app.userCommands.lines,
              (std::vector<std::string>{"x~A~ 1~ON", "~A~ 1~ON", "~A~ 1~ON", "~A~ 1~ON"}));
    EXPECT_TRUE(builderFrame()->isEnabled()); // Apply stays in the builder
}

TEST_F(Builder, EditReplacesTheSelectedLineAndApplyKeepsRewritingIt) {
    open({"a~A~ 1~ON", "b~B~ 2~OFF", "c~C~ 3~ON"});
    select(1);
    cmd(1)->click();
    opt(OptOn)->click();
    builderCmd(2)->click();
    vsl(1)->setValue(0);
    builderCmd(0)->click();
    EXPECT_EQ(app.userCommands.lines,
              (std::vector<std::string>{"a~A~ 1~ON", "b~B~ 16~ON", "c~C~ 3~ON"}));
    expectBrowsing();
}

TEST_F(Builder, CancelLeavesTheListAndShowsTheAbandonedValues) {
    open({"a~A~ 1~ON"});
    select(0);
    cmd(1)->click();
    vsl(0)->setValue(0);
    QTest::keyClicks(desc(), "zz");
    builderCmd(1)->click();
    EXPECT_EQ(app.userCommands.lines, std::vector<std::string>{"a~A~ 1~ON"});
    EXPECT_EQ(lblCB(0), "P");
    EXPECT_EQ(desc()->text(), "azz");
    expectBrowsing();
}

struct CutCase {
    int lines;
    int cut;
    std::vector<std::string> after;
    int selectedAfter;
};

TEST_F(Builder, CutSelectsTheNeighbourAndLoadsIt) {
    for (const CutCase& c :
         {CutCase{3, 0, {"L1~A~ 1~ON", "L2~A~ 1~ON"}, 0},
          CutCase{3, 2, {"L0~A~ 1~ON", "L1~A~ 1~ON"}, 1},
          CutCase{3, 1, {"L0~A~ 1~ON", "L2~A~ 1~ON"}, 0}, CutCase{1, 0, {}, -1}}) {
        open(Lines(c.lines));
        select(c.cut);
        cmd(2)->click();
        EXPECT_EQ(app.state.cutBuffer, "L" + std::to_string(c.cut) + "~A~ 1~ON");
        EXPECT_EQ(app.userCommands.lines, c.after);
        EXPECT_EQ(shown(), c.after);
        EXPECT_EQ(selected(), c.selectedAfter) << "cut " << c.cut << " of " << c.lines;
        if (c.selectedAfter >= 0) {
            const std::string& line = c.after[static_cast<size_t>(c.selectedAfter)];
            EXPECT_EQ(desc()->text().toStdString(), line.substr(0, 2));
        }
        EXPECT_TRUE(cmd(3)->isEnabled());
    }
}

TEST_F(Builder, PasteAppendsWithoutSelectionAndKeepsTheBuffer) {
    open(Lines(1));
    select(0);
    cmd(2)->click();
    ASSERT_TRUE(app.userCommands.lines.empty());
    cmd(3)->click();
    cmd(3)->click();
    EXPECT_EQ(app.userCommands.lines, (std::vector<std::string>{"L0~A~ 1~ON", "L0~A~ 1~ON"}));
    EXPECT_EQ(shown(), app.userCommands.lines);
    EXPECT_EQ(app.state.cutBuffer, "L0~A~ 1~ON");
    EXPECT_EQ(ui.beeps, 0);
}

TEST_F(Builder, PasteInsertsInFrontOfTheSelectedLine) {
    open(Lines(3));
    app.state.cutBuffer = "P~P~ 9~OFF";
    cmd(3)->setEnabled(true);
    select(1);
    cmd(3)->click();
    EXPECT_EQ(app.userCommands.lines,
              (std::vector<std::string>{"L0~A~ 1~ON", "P~P~ 9~OFF", "L1~A~ 1~ON", "L2~A~ 1~ON"}));
    EXPECT_EQ(shown(), app.userCommands.lines);
}

TEST_F(Builder, PasteIsEnabledOnlyWithSomethingCut) {
    open(Lines(2));
    EXPECT_FALSE(cmd(3)->isEnabled());
    cmd(0)->click();
    builderCmd(1)->click();
    EXPECT_FALSE(cmd(3)->isEnabled()); // nothing cut yet
    select(0);
    cmd(2)->click();
    cmd(0)->click();
    builderCmd(1)->click();
    EXPECT_TRUE(cmd(3)->isEnabled());
}

TEST_F(Builder, InvalidLineIsDiscardedWithAWarning) {
    for (const char* bad : {"x~Q~ 1~ON", "x~a~ 1~ON", "x~~ 1~ON", "x~A~ 0~ON", "x~A~ 17~ON"}) {
        ui.boxes.clear();
        open({"ok~A~ 1~ON", bad, "ok2~B~ 2~ON"});
        select(1);
        ASSERT_EQ(ui.boxes.size(), 1u) << bad;
        EXPECT_EQ(ui.boxes[0].text, "The highlighted menu item is invalid and will be discarded.");
        EXPECT_EQ(ui.boxes[0].title, "Domira ~ INFORMATION");
        EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(app.userCommands.lines, (std::vector<std::string>{"ok~A~ 1~ON", "ok2~B~ 2~ON"}))
            << bad;
        EXPECT_EQ(shown(), app.userCommands.lines);
        EXPECT_EQ(selected(), -1) << bad;
        EXPECT_EQ(desc()->text(), "x"); // the steps before the failure show
    }
}

TEST_F(Builder, InvalidLineClickedWithTheMouse) {
    open({"ok~A~ 1~ON", "x~Q~ 1~ON"});
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(app.userCommands.lines, std::vector<std::string>{"ok~A~ 1~ON"});
    EXPECT_EQ(selected(), -1);
}

TEST_F(Builder, PlaceholderStaysWithoutAMessage) {
    open({"Your Command Here"});
    select(0);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(app.userCommands.lines, std::vector<std::string>{"Your Command Here"});
    EXPECT_EQ(desc()->text(), "Your Command Here");
    // Edit presets the controls but keeps the description.
    vsl(0)->setValue(3);
    cmd(1)->click();
    EXPECT_EQ(lblCB(0), "A");
    builderCmd(0)->click();
    EXPECT_EQ(app.userCommands.lines, std::vector<std::string>{"Your Command Here~A~ 1~ON"});
}

TEST_F(Builder, WithoutSelectionEditCutAndTestOnlyBeep) {
    open(Lines(2));
    page->show();
    cmd(1)->click();
    cmd(2)->click();
    cmd(4)->click();
    popupEntry(1)->trigger();
    const QPoint belowTheLines = rowPoint(1) + QPoint(0, 60);
    ASSERT_EQ(list()->itemAt(belowTheLines), nullptr);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, belowTheLines);
    EXPECT_EQ(ui.beeps, 5);
    EXPECT_EQ(app.userCommands.lines, Lines(2));
    EXPECT_TRUE(app.commandQueue.empty());
    expectBrowsing();
}

TEST_F(Builder, DoubleClickEditsTheLine) {
    open({"a~A~ 1~ON", "b~B~ 2~DIM~5"});
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(selected(), 1);
    EXPECT_FALSE(list()->isEnabled());
    EXPECT_TRUE(builderFrame()->isEnabled());
    EXPECT_TRUE(slider()->isEnabled()); // Dim takes a level
    EXPECT_EQ(slider()->value(), 4);
    builderCmd(0)->click();
    EXPECT_EQ(app.userCommands.lines, (std::vector<std::string>{"a~A~ 1~ON", "b~B~ 2~DIM~5"}));
}

TEST_F(Builder, TestQueuesTheSelectedLineUnchanged) {
    open({"a~A~ 1~ON", "Hall~B~ 3~DIM~8"});
    select(1);
    cmd(4)->click();
    popupEntry(4)->trigger();
    EXPECT_EQ(queue(), (std::vector<std::string>{"Hall~B~ 3~DIM~8", "Hall~B~ 3~DIM~8"}));
}

TEST_F(Builder, LinesThatAreNotUtf8KeepTheirSelectionAndBytes) {
    const std::string latin1 = "K\xfc"
                               "che~A~ 1~ON"; // written by an older program
    open({latin1, "b~B~ 2~ON"});
    select(0);
    cmd(4)->click();
    EXPECT_EQ(queue(), std::vector<std::string>{latin1});
    select(1);
    cmd(2)->click();
    EXPECT_EQ(app.userCommands.lines, std::vector<std::string>{latin1});
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(ui.beeps, 0);
}

TEST_F(Builder, RightReleaseShowsThePopupWithPasteAsTheButton) {
    open(Lines(2));
    page->show();
    EXPECT_EQ(popup()->title(), "List_Popup");
    QTest::mouseRelease(list()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popup()->isVisible()); // also with no line selected
    EXPECT_FALSE(popupEntry(3)->isEnabled());
    popup()->hide();

    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popup()->isVisible());

    select(0);
    popupEntry(2)->trigger(); // Cut through the pop-up
    QTest::mouseRelease(list()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popupEntry(3)->isEnabled());
    popup()->hide();
    popupEntry(3)->trigger();
    EXPECT_EQ(app.userCommands.lines.size(), 2u);
}

TEST_F(Builder, WindowOpeningSetsTheSliderForTheInterface) {
    open({}, CP290);
    EXPECT_EQ(slider()->maximum(), 15);
    app.state.interfaceType = CM11A;
    page->windowOpening();
    EXPECT_EQ(slider()->maximum(), 22);
}

TEST_F(Builder, ReloadShowsTheRestoredListWithoutSelection) {
    open(Lines(3));
    select(1);
    app.userCommands.lines = Lines(2);
    page->reloadList();
    EXPECT_EQ(shown(), Lines(2));
    EXPECT_EQ(selected(), -1);
}

TEST_F(Builder, ListRewrittenUnderTheBuilderLosesNothing) {
    open({"a~A~ 1~ON", "b~B~ 2~BRIGHTEN~4", "c~C~ 3~ON"}, CM11A);
    select(1);
    cmd(1)->click();
    // The interface directive scrubs the list while the builder is open.
    app.userCommands.lines = {"a~A~ 1~ON", "c~C~ 3~ON"};
    builderCmd(0)->click();
    EXPECT_EQ(app.userCommands.lines,
              (std::vector<std::string>{"a~A~ 1~ON", "c~C~ 3~ON", "b~B~ 2~BRIGHTEN~4"}));
    EXPECT_EQ(shown(), app.userCommands.lines);
}

struct StaleCase {
    std::vector<std::string> rewritten; // what the engine left in userCommands
    int clicked;                        // a row of the list as it was shown
};

TEST_F(Builder, ASelectionInAListRewrittenMeanwhileShowsTheNewList) {
    // The interface directive scrubs userCommands while the window shows; the next selection
    // must act on the list as it now is, not on the rows still on screen.
    for (const StaleCase& c :
         {StaleCase{{"a~A~ 1~ON"}, 2}, StaleCase{{"a~A~ 1~ON", "bad~Q~ 1~ON"}, 1}}) {
        open({"a~A~ 1~ON", "b~B~ 2~BRIGHTEN~4", "bad~Q~ 1~ON"}, CM11A);
        ui.boxes.clear();
        app.userCommands.lines = c.rewritten;
        select(c.clicked);
        EXPECT_EQ(app.userCommands.lines, c.rewritten);
        EXPECT_EQ(shown(), c.rewritten);
        EXPECT_EQ(selected(), -1);
        EXPECT_TRUE(ui.boxes.empty());
    }
}

struct Rows {
    int first, last;
};

// The rows of the bar's middle column drawn in the highlight colour: where its thumb is.
Rows ThumbRows(QScrollBar* bar) {
    const QImage image = bar->grab().toImage();
    const QColor thumb = bar->palette().color(QPalette::Active, QPalette::Highlight);
    const int x = image.width() / 2;
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == thumb) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

TEST_F(Builder, ThumbIsDrawnWhereTheValueIs) {
    open({});
    page->show();
    cmd(0)->click();
    for (int bar : {0, 1}) {
        SCOPED_TRACE(bar);
        vsl(bar)->setValue(0); // "P", unit 16: the top end
        const auto top = ThumbRows(vsl(bar));
        vsl(bar)->setValue(15); // "A", unit 1: the bottom end
        const auto bottom = ThumbRows(vsl(bar));
        ASSERT_GE(top.first, 0);
        ASSERT_GE(bottom.first, 0);
        const int middle = vsl(bar)->height();
        EXPECT_LT(top.first + top.last, middle);
        EXPECT_GT(bottom.first + bottom.last, middle);
        EXPECT_LT(top.first, bottom.first);
        // The up arrow counts toward "P" and 16 and moves the thumb up.
        QTest::keyClick(vsl(bar), Qt::Key_Up);
        EXPECT_EQ(vsl(bar)->value(), 14);
        EXPECT_EQ(lblCB(bar), bar == 0 ? "B" : " 2");
        EXPECT_LT(ThumbRows(vsl(bar)).first, bottom.first);
        QTest::keyClick(vsl(bar), Qt::Key_Down);
        QTest::keyClick(vsl(bar), Qt::Key_Down);
        EXPECT_EQ(vsl(bar)->value(), 15);
    }
}

struct KeyboardBuilder : Builder {
    void show() {
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page));
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
    }
};

// A user without a mouse builds a command: New, the house and unit by their arrows, Tab to the
// function and its arrows, a description, OK.
TEST_F(KeyboardBuilder, NewThenTheKeysAloneBuildACommand) {
    open({"Hall~B~ 3~DIM~8"}, CM11A);
    show();
    list()->setFocus();
    select(0);
    press(Qt::Key_Tab); // New
    ASSERT_EQ(focused(), cmd(0));
    press(Qt::Key_Space);
    EXPECT_EQ(focused(), vsl(0));
    press(Qt::Key_Up);
    EXPECT_EQ(lblCB(0), "B");
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), vsl(1));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(lblCB(1), " 3");
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), opt(OptOn)) << "Tab lands on the checked option";
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), opt(OptOff));
    EXPECT_TRUE(opt(OptOff)->isChecked());
    press(Qt::Key_Down);
    EXPECT_TRUE(opt(OptDim)->isChecked());
    EXPECT_TRUE(slider()->isEnabled());
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), slider());
    press(Qt::Key_Right);
    EXPECT_EQ(brightness(), "2 Relative Step(s)");
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), desc());
    QTest::keyClicks(desc(), "Porch");
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), builderCmd(0));
    press(Qt::Key_Space);
    EXPECT_EQ(app.userCommands.lines,
              (std::vector<std::string>{"Hall~B~ 3~DIM~8", "Porch~B~ 3~DIM~2"}));
    expectBrowsing();
    EXPECT_EQ(focused(), list()) << "back where the user came from";
}

TEST_F(KeyboardBuilder, TabIntoTheOptionsLandsOnTheCheckedOne) {
    open({"Hall~B~ 3~DIM~8", "Porch~C~ 1~Status Request", "All~D~~All Lights ON"}, CM11A);
    show();
    const std::vector<std::pair<int, int>> rows = {
        {0, OptDim}, {1, OptStatusRequest}, {2, OptLightsOn}};
    for (auto [row, option] : rows) {
        SCOPED_TRACE(row);
        select(row);
        cmd(1)->click(); // Edit
        EXPECT_EQ(focused(), vsl(0));
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), opt(option));
        // Back from the description, Shift+Tab reaches the same one.
        desc()->setFocus();
        if (slider()->isEnabled())
            press(Qt::Key_Backtab);
        press(Qt::Key_Backtab);
        EXPECT_EQ(focused(), opt(option));
        builderCmd(1)->click(); // Cancel
    }
}

TEST_F(Builder, TheMenuKeyOpensThePopUpAtTheSelectedLine) {
    open({"Hall~B~ 3~DIM~8"});
    page->show();
    select(0);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          list()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list()->viewport(), &key);
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_FALSE(popupEntry(3)->isEnabled()); // Paste, as its button
    popup()->hide();
    // A mouse's context event leaves the pop-up to the button release.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5),
                            list()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list()->viewport(), &mouse);
    EXPECT_FALSE(popup()->isVisible());
}

TEST_F(Builder, LayoutIsTidy) {
    open({"Hall~B~ 3~DIM~8"}, CM11A);
    cmd(0)->click();
    opt(OptDim)->click();
    slider()->setValue(22);
    page->show();
    ExpectTidyLayout(page);
    if (const char* out = std::getenv("DOMIRA_PAGE_GRAB"))
        page->grab().save(QString::fromLocal8Bit(out) + "/menu_builder.png");
}

} // namespace
} // namespace domira::test

#pragma once

#include "core/window_rules/command_builder_rules.h"

#include <QGroupBox>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;

namespace domira {

// The "Command Builder" frame: composes one user command line from its controls. It knows
// nothing of the list; the menu builder page handles its OK, Cancel and Apply.
class CommandBuilderPanel : public QGroupBox {
public:
    // interfaceType is read each time a rule needs it (it changes when the Options page applies).
    CommandBuilderPanel(const int& interfaceType, QWidget* parent = nullptr);

    void enableCommandBuilder(bool enable);
    bool builderEnabled() const { return enabled_; }

    void setSliderMaximum(int maximum);
    // New's preset: house A, unit 1, On, slider 0; the description too when asked.
    void preset(bool clearDescription);
    // Puts the steps of a loaded line that succeeded into the controls, then refreshes the
    // brightness label when the whole line loaded.
    void load(const LoadedLine& loaded);
    std::string composeLine() const;
    // New and Edit start at the house.
    void focusFirstControl();

    // Button clicks, index 0 OK, 1 Cancel, 2 Apply.
    std::function<void(int)> onButton;

private:
    void build();
    void buildHouseUnit();
    void buildCommands();
    void buildBrightness();
    void buildDescription();
    void buildButtons();

    void selectOption(int option);
    int selectedOption() const;
    void optionClicked(int option);
    void setBrightnessEnabled(bool on);
    void refreshBrightnessLabel();
    void showBrightness(const QString& text);
    void setDescription(const QString& text);
    void descriptionEdited();

    static constexpr int DescriptionTypingLimit = 20;

    const int& interfaceType_;
    bool enabled_ = true;
    std::array<QGroupBox*, 6> frames_{};
    std::array<QScrollBar*, 2> vslCB_{};
    std::array<QLabel*, 2> lblCB_{};
    QWidget* picture3_ = nullptr;
    std::array<QRadioButton*, BuilderOptionCount> optX10Cmd_{};
    QLabel* lblALL_ = nullptr;
    QSlider* sdrBrightness_ = nullptr;
    QLabel* lblBrightness_ = nullptr;
    QLineEdit* txtDesc_ = nullptr;
    std::array<QPushButton*, 3> cmdCommandBuilder_{};
};

} // namespace domira

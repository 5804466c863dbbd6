#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace domira {

// The "About" page: the picture Picture2 and the about text lblAboutText.
class AboutPage : public QWidget {
public:
    explicit AboutPage(QWidget* parent = nullptr);
    // The text as ShowAboutText builds it, lines ended by CR LF.
    void setAboutText(const std::string& text);
    const std::string& aboutText() const { return text_; }
    QLabel* label() const { return lblAboutText_; }

private:
    QLabel* picture_;
    QLabel* lblAboutText_;
    std::string text_;
};

} // namespace domira

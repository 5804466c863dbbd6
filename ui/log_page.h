#pragma once

#include <QAbstractListModel>
#include <QWidget>

#include <string>

class QLabel;
class QListView;
class QPushButton;

namespace domira {

struct Domira;
class TransmissionLog;

// transmissionLog's rows over the log's own lines, so that the list shows 32,767 lines without
// copying them; new lines are inserted at the end as they come.
class LogModel : public QAbstractListModel {
public:
    explicit LogModel(const TransmissionLog& log, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The log changed: rows appended, or cleared.
    void sync();

private:
    const TransmissionLog& log_;
    int shown_ = 0;
};

// The "Log" page: the transmission log, the status label under it, and the
// buttons cmdLog 0 "Copy Log to Clipboard" and 1 "Clear Log".
class LogPage : public QWidget {
public:
    LogPage(Domira& app, QWidget* parent = nullptr);
    void logChanged();
    void statusLabelChanged(const std::string& text);
    void LogButtonClick(int index);

    QListView* list() const { return logList_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QPushButton* button(int index) const { return index == 0 ? copy_ : clear_; }

private:
    Domira& app_;
    LogModel* model_;
    QListView* logList_;
    QLabel* statusLabel_;
    QPushButton* copy_;
    QPushButton* clear_;
    bool scrollPending_ = false;
};

} // namespace domira

#include "ui/log_page.h"

#include "core/engine/domira.h"
#include "ui/keyboard_access.h"
#include "ui/screen_units.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace domira {

LogModel::LogModel(const TransmissionLog& log, QObject* parent)
    : QAbstractListModel(parent), log_(log), shown_(static_cast<int>(log.size())) {}

int LogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_)
        return {};
    return QString::fromStdString(log_.lines()[static_cast<size_t>(index.row())]);
}

void LogModel::sync() {
    int size = static_cast<int>(log_.size());
    if (size < shown_) {
        beginResetModel();
        shown_ = size;
        endResetModel();
    } else if (size > shown_) {
        beginInsertRows({}, shown_, size - 1);
        shown_ = size;
        endInsertRows();
    }
}

LogPage::LogPage(Domira& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("frmLog");
    model_ = new LogModel(app.transmissionLog, this);
    logList_ = new QListView(this);
    logList_->setObjectName("transmissionLog");
    logList_->setModel(model_);
    // Every row one line high: the view then lays out 32,767 rows without measuring each.
    logList_->setUniformItemSizes(true);
    logList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    logList_->setSelectionMode(QAbstractItemView::SingleSelection);
    PlaceTwips(logList_, 90, 210, 7395, 3570);
    Describe(logList_, QStringLiteral("Transmission log"),
             QStringLiteral("The commands sent and the transmissions heard, oldest first"));

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName("lblDDEStatus");
    statusLabel_->setFrameStyle(QFrame::Box | QFrame::Plain);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setIndent(3);
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    PlaceTwips(statusLabel_, 90, 3900, 7395, 315);
    Describe(statusLabel_, QString(), QStringLiteral("The latest status text"));
    statusLabelChanged(app.status.label());

    copy_ = new QPushButton("Copy Log to Clipboard", this);
    clear_ = new QPushButton("Clear Log", this);
    copy_->setObjectName("cmdLog_0");
    clear_->setObjectName("cmdLog_1");
    PlaceButtonTwips(copy_, 4185, 4350, 2000, 345);
    PlaceButtonTwips(clear_, 6300, 4350, 1200, 345);
    Describe(copy_, QString(), QStringLiteral("Put every line of the log on the clipboard"));
    Describe(clear_, QString(), QStringLiteral("Remove every line of the log"));
    connect(copy_, &QPushButton::clicked, this, [this] { LogButtonClick(0); });
    connect(clear_, &QPushButton::clicked, this, [this] { LogButtonClick(1); });
}

void LogPage::logChanged() {
    QScrollBar* bar = logList_->verticalScrollBar();
    bool follow = logList_->isVisible() && bar->value() == bar->maximum();
    model_->sync();
    // Follow new lines while the user looks at the newest; leave a scrolled-back view alone.
    // One scroll for a burst of lines: scrolling lays the list out, which is costly per line.
    if (follow && !scrollPending_) {
        scrollPending_ = true;
        QTimer::singleShot(0, this, [this] {
            scrollPending_ = false;
            logList_->scrollToBottom();
        });
    }
}

void LogPage::statusLabelChanged(const std::string& text) {
    statusLabel_->setText(QString::fromStdString(text));
    statusLabel_->setAccessibleName(text.empty() ? QStringLiteral("Status")
                                                 : QString::fromStdString(text));
    // The label is the data item: show the new text at once, also inside a reply wait.
    statusLabel_->repaint();
}

void LogPage::LogButtonClick(int index) {
    if (index == 0) {
        // The log is only read here; a clipboard that refuses the text leaves it as it was.
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(QString::fromStdString(app_.transmissionLog.clipboardText()));
        }
    } else if (index == 1) {
        app_.transmissionLog.clear();
        model_->sync();
    }
}

} // namespace domira

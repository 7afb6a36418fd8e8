#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace zp {

// The window's status line, below its client area: a message, and for a saved document the links
// "Open" and "Show in Folder" at its right, which always show whole. The message takes the room
// left beside them: "Saved <file> in <folder>" where it fits, else "Saved <file> in .../<the
// folder's own name>", else "Saved <file>", the file's name elided in the middle where even that
// does not fit (its start and its ending stay), and where not even "Saved ..." fits, what does;
// another message is elided at its end. It is elided again whenever its room or font changes. The whole
// message, and a saved document's full path, are the message's tooltip and what a screen reader reads.
class StatusLine final : public QWidget {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

    void showSavedFile(const QString& path); // absolute
    void showText(const QString& text);      // empty: nothing
    // What it says in full, the links as their captions.
    QString text() const;
    // The links' label, for the tab order: it takes the focus while it shows.
    QWidget* links() const;

signals:
    // "open" or "folder".
    void linkActivated(const QString& link);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elide();

    QLabel* message_;
    QLabel* links_;
    QString full_;   // the message in full
    QString name_;   // a saved document's file name, else empty
    QString folder_; // and its folder, as the system writes it
};

} // namespace zp

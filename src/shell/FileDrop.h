#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace ondiva::shell {

// Files dropped on the window: an update file (*.txt) starts File ▸ Update
// database with it, an Access or catalogue file (*.mdb, *.accdb) File ▸ Open
// earlier catalogue…, each with its confirmation and everything after it as
// from the menu. Anything else, or more than one file, is not taken.
class FileDrop : public QObject {
public:
    using Command = std::function<void(const QString& path)>;

    // Watches `window` (which it makes accept drops) and runs the commands.
    FileDrop(QWidget& window, Command update, Command bringIn);

    // The command a dropped file starts: the update's, the bringing in's, or none.
    enum class Kind { None, Update, BringIn };
    static Kind kindOf(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Command m_update;
    Command m_bringIn;
};

} // namespace ondiva::shell

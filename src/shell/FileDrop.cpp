/*
 * Lets the main window take one dropped local file. An event filter on the window judges each drag
 * by the file's suffix, accepting only .txt, which starts the update, or .mdb and .accdb, which
 * start the bringing in. On the drop it queues the matching command with the file's path.
 */
#include "FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::shell {

namespace {

// The one local file a drag carries, or nothing.
QString droppedFile(const QMimeData* data)
{
    // A drag with no URLs, with several, or with a remote one gives an empty path, which kindOf
    // turns into None.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return {};
    return data->urls().first().toLocalFile();
}

} // namespace

FileDrop::FileDrop(QWidget& window, Command update, Command bringIn)
    : QObject(&window)
    , m_update(std::move(update))
    , m_bringIn(std::move(bringIn))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

FileDrop::Kind FileDrop::kindOf(const QString& path)
{
    // The suffix is compared in lower case, so NUMERO.TXT counts as an update; an empty path has
    // no suffix and gives None.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"txt"_s)
        return Kind::Update;
    if (suffix == u"mdb"_s || suffix == u"accdb"_s)
        return Kind::BringIn;
    return Kind::None;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = droppedFile(drop->mimeData());
    const Kind kind = kindOf(path);
    if (kind == Kind::None) {
        drop->ignore();
        // Ignoring the event while returning true refuses the drag, and the window itself never
        // receives it.
        return true;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        // Run once the drop is over: the source program is not kept waiting
        // while the command asks its questions.
        const Command& command = kind == Kind::Update ? m_update : m_bringIn;
        // The lambda holds copies of the command and the path, so it still runs after this handler
        // has returned; the zero timer fires from the event loop.
        QTimer::singleShot(0, this, [command, path] { command(path); });
    }
    return true;
}

} // namespace ondiva::shell

#pragma once

// Another program writing a catalogue without knowing the program's own lock:
// Debian's sqlite3 shell, in the middle of a transaction.

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ondiva::testing {

class ShellWriter {
public:
    ~ShellWriter()
    {
        m_shell.closeWriteChannel();
        m_shell.waitForFinished(5000);
    }

    // Opens a write transaction on `catalogue` and keeps it open until this
    // object goes; whether the shell holds it.
    bool holdTransaction(const QString& catalogue) { return run(catalogue, "begin immediate;\n"); }

    // Begins a transaction large enough to spill into `catalogue`, then is
    // killed: its journal stays beside the file, to be played back. Whether it is.
    bool dieMidTransaction(const QString& catalogue)
    {
        if (!run(catalogue, "pragma cache_size = 2;\nbegin;\nwith recursive n(i) as (select 1 union all select i + 1 "
                            "from n where i < 20000) insert into ARTICOLI (ARTICOLO) select 'riga ' || i from n;\n"))
            return false;
        m_shell.kill();
        m_shell.waitForFinished();
        return QFileInfo(catalogue + QStringLiteral("-journal")).size() > 0;
    }

private:
    // Sends the statements, then waits until the shell has run them.
    bool run(const QString& catalogue, const QByteArray& statements)
    {
        m_shell.start(QStringLiteral("sqlite3"), {catalogue});
        if (!m_shell.waitForStarted())
            return false;
        m_shell.write(statements + "select 'held';\n");
        QByteArray said;
        while (!said.contains("held") && m_shell.state() == QProcess::Running && m_shell.waitForReadyRead(10000))
            said += m_shell.readAllStandardOutput();
        return said.contains("held");
    }

    QProcess m_shell;
};

} // namespace ondiva::testing

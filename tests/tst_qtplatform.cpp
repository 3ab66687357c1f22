// The Qt implementations of the dialogs: how a classic message box style
// becomes a QMessageBox and its answer, how a file filter is translated, and
// how the conversion's progress stays live while the work runs elsewhere.

#include "GuiTestMain.h"
#include "platform/controls/QtConversionProgress.h"
#include "platform/controls/QtFileDialog.h"
#include "platform/controls/QtMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace Qt::Literals::StringLiterals;
using ondiva::MessageBox;
using ondiva::QtFileDialog;
using ondiva::QtMessageBox;

// Tests the Qt dialogs by letting each blocking call start its own event loop and acting on the
// dialog from a timer running inside that loop. The message box tests read the box's text, title,
// buttons, icon and default button, copy it with Ctrl+C, then press a button or Escape and compare
// the returned answer. The suffix test checks which extension the file dialog appends to a chosen
// name. The progress tests run the work through runWhileShown on another thread, while a watcher
// timer on the event thread reads the QProgressDialog and cancels or closes it. The two threads
// share only atomics and data captured by reference.
class TestQtPlatform : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void messageBox_data();
    void messageBox();
    void savedNameSuffix_data();
    void savedNameSuffix();
    void progressKeepsTheWindowAlive();
    void closingTheProgressStopsTheWorkFirst_data();
    void closingTheProgressStopsTheWorkFirst();
};

// Runs after every row. A modal left open would fail here, and it would also be found as
// activeModalWidget by the next row's timer.
void TestQtPlatform::cleanup() { QVERIFY(!QApplication::activeModalWidget()); }

void TestQtPlatform::messageBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<int>>("buttons"); // QMessageBox::StandardButton, in order
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("press"); // a button, or 0 to close the box with Escape
    QTest::addColumn<int>("answer");

    const QList<int> ok{QMessageBox::Ok};
    const QList<int> yesNo{QMessageBox::Yes, QMessageBox::No};
    QTest::newRow("ok, critical") << (MessageBox::Ok | MessageBox::IconCritical) << ok << int(QMessageBox::Critical)
                                  << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(MessageBox::AnswerOk);
    // With a press of 0 the box gets Escape. A box with only Ok still answers AnswerOk.
    QTest::newRow("ok closed") << (MessageBox::Ok | MessageBox::IconInformation) << ok << int(QMessageBox::Information)
                               << int(QMessageBox::Ok) << 0 << int(MessageBox::AnswerOk);
    QTest::newRow("yes/no, yes") << (MessageBox::YesNo | MessageBox::IconQuestion) << yesNo
                                 << int(QMessageBox::Question) << int(QMessageBox::Yes) << int(QMessageBox::Yes)
                                 << int(MessageBox::AnswerYes);
    QTest::newRow("yes/no, no") << (MessageBox::YesNo | MessageBox::IconQuestion) << yesNo << int(QMessageBox::Question)
                                << int(QMessageBox::Yes) << int(QMessageBox::No) << int(MessageBox::AnswerNo);
    // DefaultButton2 with YesNo makes No the default, and Escape on that box answers AnswerNo.
    QTest::newRow("yes/no, second default, closed")
        << (MessageBox::YesNo | MessageBox::IconExclamation | MessageBox::DefaultButton2) << yesNo
        << int(QMessageBox::Warning) << int(QMessageBox::No) << 0 << int(MessageBox::AnswerNo);
    // This style shows a single Ok button and answers AnswerOk.
    QTest::newRow("cancel/try/continue as ok")
        << (MessageBox::CancelTryContinue | MessageBox::IconExclamation) << ok << int(QMessageBox::Warning)
        << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(MessageBox::AnswerOk);
    // A style with no icon flag gives QMessageBox::NoIcon.
    QTest::newRow("no icon") << int(MessageBox::Ok) << ok << int(QMessageBox::NoIcon) << int(QMessageBox::Ok)
                             << int(QMessageBox::Ok) << int(MessageBox::AnswerOk);
}

void TestQtPlatform::messageBox()
{
    QFETCH(int, style);
    QFETCH(QList<int>, buttons);
    QFETCH(int, icon);
    QFETCH(int, defaultButton);
    QFETCH(int, press);
    QFETCH(int, answer);

    QString text;
    QString title;
    QList<int> shownButtons;
    int shownIcon = -1;
    int shownDefault = -1;
    QString copied;
    // The zero delay fires only once show() has entered the box's event loop, so the box is
    // already the active modal widget. Locals are captured by reference because show() blocks
    // until this lambda closes the box.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        title = box->windowTitle();
        for (QAbstractButton* button : box->buttons())
            shownButtons << int(box->standardButton(button));
        shownIcon = int(box->icon());
        shownDefault = int(box->standardButton(box->defaultButton()));
        // Clearing the clipboard first means any copied text can only come from the Ctrl+C sent to
        // this box.
        QGuiApplication::clipboard()->clear();
        // A shortcut reaches the active window only; the box is closed whatever happens.
        if (QTest::qWaitForWindowActive(box)) {
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
        }
        // Every press value in the data names a button that the row's style shows, so button()
        // finds it.
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });

    QtMessageBox messages;
    // show() returns the answer code, compared with the row's MessageBox answer, not with the
    // pressed QMessageBox button.
    QCOMPARE(messages.show(u"Il file non esiste."_s, style, u"Ondiva"_s), answer);
    QCOMPARE(text, u"Il file non esiste."_s);
    QCOMPARE(title, u"Ondiva"_s);
    QVERIFY2(copied.contains(u"Il file non esiste."_s), qPrintable(copied)); // Ctrl+C, on every platform
    // Sorting both lists makes the comparison ignore the order in which the platform lays out the
    // buttons.
    std::sort(shownButtons.begin(), shownButtons.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(shownIcon, icon);
    QCOMPARE(shownDefault, defaultButton);
}

// The work runs on another thread while the event thread shows its progress;
// Annulla reaches the work, which the dialog outlives.
void TestQtPlatform::savedNameSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chosenFilter");
    QTest::addColumn<QString>("added");
    const QString csv = u"File CSV (*.csv)"_s;
    const QString pdf = u"Documento PDF (*.pdf)"_s;
    // Worked example: "C:/lista" under the CSV filter gets ".csv". "lista.pdf" already has an
    // offered extension and gets nothing. ".CSV" matches regardless of case. ".v2" is not offered,
    // so ".pdf" from the chosen filter is added.
    QTest::newRow("no extension") << u"C:/lista"_s << csv << u".csv"_s;
    QTest::newRow("the other offered extension") << u"C:/lista.pdf"_s << csv << QString();
    QTest::newRow("in capitals") << u"C:/lista.CSV"_s << pdf << QString();
    QTest::newRow("an extension not offered") << u"C:/lista.v2"_s << pdf << u".pdf"_s;
}

void TestQtPlatform::savedNameSuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, chosenFilter);
    QFETCH(QString, added);
    QCOMPARE(QtFileDialog::missingSuffix(name, u"File CSV (*.csv);;Documento PDF (*.pdf)"_s, chosenFilter), added);
}

void TestQtPlatform::progressKeepsTheWindowAlive()
{
    ondiva::QtConversionProgress progress(u"Ondiva"_s);
    // These are atomics because the work lambda writes them on another thread. seen and the dialog
    // are touched only by the watcher on the event thread.
    std::atomic<bool> offEventThread = false;
    std::atomic<bool> stopped = false;
    QStringList seen;
    std::atomic<int> ticks = 0;
    QTimer watcher;
    watcher.setInterval(20);
    // Every 20 ms the watcher counts a tick, records each new label, and at 50 or more clicks the
    // dialog's push button once. The check on seen.last() stops it from clicking again once the
    // label reads "Annullamento".
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++ticks;
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!seen.contains(dialog->labelText()))
            seen << dialog->labelText();
        if (dialog->findChild<QProgressBar*>()->value() >= 50 && !seen.last().startsWith(u"Annullamento"_s)) {
            dialog->findChild<QPushButton*>()->click();
            seen << dialog->labelText();
        }
    });
    watcher.start();
    progress.runWhileShown([&] {
        offEventThread = QThread::currentThread() != qApp->thread();
        progress.start(100);
        // However slow the machine, the work goes on until the event thread has
        // ticked a few times, or gives up after a long while if it never does.
        const QDeadlineTimer patience(20000);
        // advance() returns false once the cancel has reached the work, which ends the loop. done
        // stays capped at 100. Example: steps 1 to 39 take about 5 ms each, step 40 holds until
        // six ticks have passed, and the click at 50 or above then stops the loop.
        for (qint64 done = 1; progress.advance(done); done = std::min<qint64>(done + 1, 100)) {
            QThread::msleep(5);
            while (done == 40 && ticks < 6 && !patience.hasExpired())
                QThread::msleep(5);
        }
        stopped = true;
    });
    // The work must run off the event thread, or the dialog could not repaint or take the click.
    QVERIFY(offEventThread);
    QVERIFY(stopped);
    QVERIFY2(ticks > 5, "the event thread stood still while the work ran");
    // Counts that moved on while the work ran, then the cancelling.
    const auto counts = std::count_if(seen.begin(), seen.end(), [](const QString& label) {
        return label.startsWith(u"Conversione del catalogo nel nuovo formato: "_s) && label.endsWith(u" su 100."_s);
    });
    // More than one count label means the text moved while the work ran. The final label must be
    // the cancelling one.
    QVERIFY2(counts > 1 && seen.last() == u"Annullamento della conversione…"_s, qPrintable(seen.join(u'\n')));
}

void TestQtPlatform::closingTheProgressStopsTheWorkFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Annulla") << u"Annulla"_s;
    QTest::newRow("Esc") << u"Esc"_s;
    QTest::newRow("title bar's button, Alt+F4") << u"close"_s;
}

// However the user closes the progress, the work is asked to stop, and the
// dialog stays on screen, saying so, until the work has really stopped.
void TestQtPlatform::closingTheProgressStopsTheWorkFirst()
{
    QFETCH(QString, how);
    ondiva::QtConversionProgress progress(u"Ondiva"_s);
    std::atomic<bool> asked = false; // the work was asked to stop
    std::atomic<bool> stopping = false;
    std::atomic<bool> stopped = false;
    bool closed = false;
    std::atomic<int> shownWhileStopping = 0;
    QString saidWhileStopping;
    QString hiddenEarly;
    QTimer watcher;
    watcher.setInterval(10);
    // Searching the top-level widgets by objectName finds the dialog even when it is hidden or not
    // the active modal widget.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QProgressDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"conversionProgress"_s)
                dialog = qobject_cast<QProgressDialog*>(widget);
        }
        // Once the work has stopped, the dialog may legitimately go, so nothing more is recorded.
        if (!dialog || stopped)
            return;
        // A hidden dialog after the close request, while the work still runs, is recorded with its
        // label as hiddenEarly.
        if (!dialog->isVisible()) {
            if (closed)
                hiddenEarly = dialog->labelText();
            return;
        }
        if (stopping) {
            ++shownWhileStopping;
            saidWhileStopping = dialog->labelText();
        }
        // closed ensures each row closes the dialog only once, by its own method.
        if (closed)
            return;
        closed = true;
        if (how == u"Annulla"_s)
            dialog->findChild<QPushButton*>()->click();
        else if (how == u"Esc"_s)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });
    watcher.start();
    progress.runWhileShown([&] {
        progress.start(100);
        // Advances at most 1000 times, about 5 s, and stops as soon as advance() reports the
        // cancel.
        for (int tick = 0; tick < 1000 && !asked; ++tick) {
            asked = !progress.advance(1);
            QThread::msleep(5);
        }
        // Ending the reader and removing the new file take a moment: here,
        // until the dialog has been seen a few times (or a long while).
        stopping = true;
        const QDeadlineTimer patience(20000);
        // The fixed pause, then the wait for more than three sightings (about 40 ms at the 10 ms
        // interval), stands in for the real cleanup time during which the dialog must stay shown.
        QThread::msleep(300);
        while (shownWhileStopping <= 3 && !patience.hasExpired())
            QThread::msleep(5);
        stopped = true;
    });
    QVERIFY(closed);
    // An empty hiddenEarly means the dialog stayed visible from the close request until the work
    // stopped.
    QVERIFY2(hiddenEarly.isEmpty(), qPrintable(u"hidden while the work went on: "_s + hiddenEarly));
    QVERIFY2(asked, "the work was not asked to stop");
    QVERIFY2(shownWhileStopping > 3, "the dialog was not seen while the work stopped");
    QCOMPARE(saidWhileStopping, u"Annullamento della conversione…"_s);
}

ONDIVA_GUI_TEST_MAIN(TestQtPlatform)
#include "tst_qtplatform.moc"

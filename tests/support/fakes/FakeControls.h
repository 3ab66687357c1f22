/*
 * Each fake keeps in public fields what the code under test reads or sets. A test fills in the
 * inputs (value, selected, chosen, answers) before acting, then checks what was recorded (caption,
 * rows, clears, shown, presetName, timesShown). FakeMessageBox also records, for each message, how
 * many catalogue files were open at that moment. This lets a test check which files were still
 * open while the user was being asked.
 */
#pragma once

// In-memory stand-ins for the window's controls, for driving the logic in tests.

#include "OpenFiles.h"
#include "platform/controls/FileDialog.h"
#include "platform/controls/Label.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/OptionButton.h"
#include "platform/controls/ResultList.h"
#include "platform/controls/TextBox.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ondiva::fakes {

class FakeTextBox : public TextBox {
public:
    QString value;
    QString text() const override { return value; }
};

class FakeOption : public OptionButton {
public:
    bool selected = false;
    bool isSelected() const override { return selected; }
};

class FakeLabel : public Label {
public:
    // A label that was never set keeps this marker. That tells it apart from one that was set to
    // an empty caption.
    QString caption = QStringLiteral("(untouched)");
    void setCaption(const QString& text) override { caption = text; }
};

class FakeResultList : public ResultList {
public:
    QStringList rows;
    // This counts the calls to clear, so a test can see that the list was emptied even when it
    // ends up with the same rows as before.
    int clears = 0;
    void clear() override
    {
        rows.clear();
        ++clears;
    }
    void addRow(QUtf8StringView row) override { rows.append(row.toString()); }
    qsizetype count() const override { return rows.size(); }
};

struct ShownMessage {
    QString text;
    int style;
    QString title;
    QString details;
    int databasesOpen; // catalogue files held open while the message was up
};

class FakeMessageBox : public MessageBox {
public:
    QList<ShownMessage> shown;
    QList<int> answers; // answered in order; AnswerOk once they run out
    int show(const QString& text, int style, const QString& title, const QString& details = {}) override
    {
        shown.append({text, style, title, details, testing::openCatalogueFiles()});
        // Answers are taken from the front. For example, answers {AnswerYes} gives Yes to the
        // first message and AnswerOk to every later one.
        return answers.isEmpty() ? AnswerOk : answers.takeFirst();
    }
};

class FakeFileDialog : public FileDialog {
public:
    QString filter;
    QString presetName;
    QString chosen; // what the user picks; empty means cancel
    int timesShown = 0;
    void setFilter(const QString& f) override { filter = f; }
    void setFileName(const QString& name) override { presetName = name; }
    void showOpen() override
    {
        ++timesShown;
        // A picked name replaces the preset one, so fileName returns it. With chosen empty, the
        // preset survives, as it does after a cancelled dialog.
        if (!chosen.isEmpty())
            presetName = chosen;
    }
    bool showSave() override
    {
        showOpen();
        // Each save dialog counts as one showing, through showOpen. It is accepted exactly when a
        // name was chosen.
        return !chosen.isEmpty();
    }
    QString fileName() const override { return presetName; }
};

} // namespace ondiva::fakes

/*
 * Checks which language the program picks and what its windows, message boxes and file dialogs
 * then show. Small helpers do three jobs: they strip mnemonics from button texts, inspect and
 * close the next modal window from a polling timer, and parse a lupdate catalogue into entries.
 * The catalogue check compares each entry's placeholders, tags and mnemonics with its source.
 * initTestCase runs the program's own application set-up before any case, so every later case sees
 * the catalogues installed at start. desktopLanguageChoosesTheTexts starts this same test binary
 * again, asking only for reportLanguage and passing a report file through the environment, then
 * reads back the lines the child wrote.
 */
#include "TestEnv.h"
#include "UiTexts.h"
#include "app/Translations.h"
#include "gui/app/Prompt.h"
#include "gui/main/ClientApp.h"
#include "gui/main/frmAbout.h"
#include "gui/main/frmLogin.h"
#include "gui/main/frmNetSet.h"
#include "gui/main/frmPassword.h"
#include "lists/MyFolderCommands.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// A button's text without its keyboard mnemonic: "是(&Y)" and "&Yes" read 是 and Yes.
QString shown(const QString& text)
{
    QString t = text;
    // The whole "(&X)" suffix is removed first, so "是(&Y)" becomes "是" rather than "是(Y)". Any '&'
    // left after that is then dropped, so "&Yes" becomes "Yes"; a "&&" loses both ampersands.
    t.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return t.remove(QLatin1Char('&'));
}

// Runs inspect on the next modal window once it is up, then closes it.
void whenModalShows(const std::function<void(QWidget*)>& inspect)
{
    // The timer has no parent, so it outlives this call. Its callback runs later, from the event
    // loop that the modal dialog's exec starts, and the timer deletes itself once it has found a
    // window.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        // The timer polls every 20 ms. Ticks that come before any modal window is up just return,
        // so the check repeats until one appears.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopping the timer before inspect runs means inspect runs once per window, even if it
        // returns early through a failing QVERIFY.
        timer->stop();
        timer->deleteLater();
        inspect(modal);
        // Rejecting the dialog lets the blocking call that opened it return, so the test goes on.
        // A modal widget that is not a QDialog is left open.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    timer->start();
}

// The message box's text and its Yes/No/Cancel buttons for the question before deleting, with the catalogues
// installed now.
QStringList deleteQuestionAsShown()
{
    // shownTexts is filled by the timer callback while the question box is on screen, which is
    // before Prompt::ask returns here.
    QStringList shownTexts;
    whenModalShows([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Any other kind of modal window leaves the list empty, which the size check of 4 in
        // reportLanguage catches.
        if (!box)
            return;
        // The order is fixed: the text first, then Yes, No and Cancel. A missing button adds an
        // empty string, so each position keeps its meaning and the list always has four entries.
        shownTexts << box->text();
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            shownTexts << (box->button(b) ? shown(box->button(b)->text()) : QString());
    });
    Prompt::ask(nullptr, MyFolderCommands::deleteQuestion(), Prompt::Buttons::YesNoCancel, Prompt::Answer::Cancel);
    return shownTexts;
}

// One source text of the catalogue with its translation, as lupdate wrote them.
struct CatalogueEntry
{
    QString context;
    QString source;
    QStringList translations; // one, or one per plural form
    // False when lupdate gave the translation any type attribute, such as unfinished.
    bool finished = true;
};

// Streams the .ts XML in document order. A context's <name> sets the context for the messages that
// follow it, each <message> start resets the entry, and each </message> appends it, so fields
// never carry over from one message to the next. error must be non-null; it is set on an open or
// parse failure, and entries read before a parse error are still returned.
QList<CatalogueEntry> readCatalogue(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<CatalogueEntry> entries;
    QXmlStreamReader xml(&file);
    QString context;
    CatalogueEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("message")) {
                entry = CatalogueEntry();
                entry.context = context;
            } else if (xml.name() == QLatin1String("source")) {
                // A carriage return is a <byte> element inside the text; the line feed after it stays.
                entry.source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == QLatin1String("translation")) {
                // An absent type attribute gives an empty value, so only translations with no type
                // at all count as finished.
                entry.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
                QString direct;
                // Reads token by token up to this translation's own end tag. A plural
                // translation's <numerusform> children are each added as one form, while a plain
                // translation's character data is collected in direct. Testing the token type
                // before the name stops the loop at </translation> and not at an end tag inside
                // it.
                while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::EndElement &&
                                         xml.name() == QLatin1String("translation"))) {
                    if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                        entry.translations << xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    else if (xml.isCharacters())
                        direct += xml.text();
                }
                // A plain translation becomes a single element, possibly empty; the caller treats
                // an empty one as missing English.
                if (entry.translations.isEmpty())
                    entry.translations << direct;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // The entry is appended at </message>, after its source and translation have both been
            // read.
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

// The parts of a text a translation has to keep: placeholders (%1, %n), HTML tags and line breaks.
QStringList keptParts(const QString& text)
{
    // The expression is static, so it is compiled once. For "Delete %1?<br>\n" the parts found are
    // "%1", "<br>" and "\n", and sorting puts them in the order "\n", "%1", "<br>". Sorting makes
    // the comparison ignore order, so a translation may move a placeholder. Duplicates are kept,
    // so a %1 used twice must stay twice.
    static const QRegularExpression parts(QStringLiteral("%[0-9n]|<[^>]+>|\n"));
    QStringList found;
    for (auto it = parts.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// Whether a text carries a keyboard mnemonic ("取消(&C)", "&Cancel"; "&&" is a literal ampersand).
bool hasMnemonic(const QString& text)
{
    QString t = text;
    // "&&" is removed first so an escaped ampersand does not count. After that, '&' before any
    // non-space character is a mnemonic: "Save & Close" has none, while "&Cancel" and "取消(&C)"
    // each have one.
    t.remove(QStringLiteral("&&"));
    return t.contains(QRegularExpression(QStringLiteral("&[^ ]")));
}
} // namespace

// The real message boxes and file dialogs, with the translations the program installs at start.
class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Clearing the handler leaves Prompt showing real dialogs, which the modal cases inspect.
        // setUpApplication then installs the language as at program start.
        Prompt::setHandler(nullptr);
        ClientApp::setUpApplication(qApp);
    }

    void languageFollowsTheDesktopWithChineseTheDefault_data()
    {
        // Each row gives the desktop's languages in order of preference, the catalogues on hand,
        // and the expected choice. Chinese variants, C and languages without a catalogue all fall
        // to zh_CN. English needs an "en" catalogue, and the first desktop language that has one
        // wins: in "first that has texts", de-DE is passed over for en-GB.
        QTest::addColumn<QStringList>("desktop");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("chosen");
        const QStringList chineseOnly{QStringLiteral("zh_CN")};
        const QStringList withEnglish{QStringLiteral("zh_CN"), QStringLiteral("en")};
        QTest::newRow("C locale") << QStringList{QStringLiteral("C")} << chineseOnly << "zh_CN";
        QTest::newRow("nothing") << QStringList() << withEnglish << "zh_CN";
        QTest::newRow("Taiwan") << QStringList{QStringLiteral("zh-TW")} << withEnglish << "zh_CN";
        QTest::newRow("Hans script") << QStringList{QStringLiteral("zh-Hans-CN")} << withEnglish << "zh_CN";
        QTest::newRow("German, no catalogue")
            << QStringList{QStringLiteral("de-DE"), QStringLiteral("de")} << withEnglish << "zh_CN";
        QTest::newRow("English without catalogue") << QStringList{QStringLiteral("en-US")} << chineseOnly << "zh_CN";
        QTest::newRow("English with catalogue") << QStringList{QStringLiteral("en-US")} << withEnglish << "en";
        QTest::newRow("first that has texts")
            << QStringList{QStringLiteral("de-DE"), QStringLiteral("en-GB"), QStringLiteral("zh-CN")} << withEnglish
            << "en";
        QTest::newRow("Chinese preferred")
            << QStringList{QStringLiteral("zh-CN"), QStringLiteral("en-US")} << withEnglish << "zh_CN";
    }
    void languageFollowsTheDesktopWithChineseTheDefault()
    {
        QFETCH(QStringList, desktop);
        QFETCH(QStringList, available);
        QFETCH(QString, chosen);
        QCOMPARE(Translations::chooseLanguage(desktop, available), chosen);
        // This holds for every row: zh_CN must be the first entry of the installed languages.
        QVERIFY(Translations::availableLanguages().startsWith(QStringLiteral("zh_CN")));
    }

    // A misread button of this question deletes for good.
    void deleteQuestionButtonsAreChinese()
    {
        QStringList buttons;
        QString okText;
        // The inspector is armed before the blocking call, because its callback only runs from the
        // event loop that the dialog starts.
        whenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                buttons << (box->button(b) ? shown(box->button(b)->text()) : QString());
        });
        const Prompt::Answer answer = Prompt::ask(nullptr, MyFolderCommands::deleteQuestion(),
                                                  Prompt::Buttons::YesNoCancel, Prompt::Answer::Cancel);
        // The helper rejects the box, so Cancel is the expected answer.
        QCOMPARE(answer, Prompt::Answer::Cancel);
        // The texts are compared without their mnemonics, so "是(&Y)" and "是" both pass.
        QCOMPARE(buttons, (QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}));

        // A second check, on a one-button information box, reads its OK text.
        whenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box && box->button(QMessageBox::Ok));
            okText = shown(box->button(QMessageBox::Ok)->text());
        });
        Prompt::information(nullptr, QStringLiteral("保存成功。"));
        QCOMPARE(okText, QStringLiteral("确定"));
    }

    void fileDialogIsChinese()
    {
        QStringList labels;
        whenModalShows([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // The cast succeeds only for Qt's own widget-based file dialog, which is what this
            // case inspects.
            QVERIFY(dialog);
            for (QFileDialog::DialogLabel l : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType})
                labels << dialog->labelText(l);
            // Labels the dialog sets on its own widgets, besides those labelText() reports.
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                labels << shown(b->text());
        });
        // The helper rejects the dialog, so no file is chosen and the returned list is empty.
        QVERIFY(Prompt::openFiles(nullptr, QStringLiteral("选择文件"), QStringLiteral("*.*")).isEmpty());
        QVERIFY(!labels.isEmpty());
        // Dates and sizes the dialog writes follow the language too.
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        // Two or more ASCII letters in a row mark text left in English; a lone letter passes. On
        // failure, all labels are shown joined by '|'.
        const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString& label : labels)
            QVERIFY2(!latin.match(label).hasMatch(), qPrintable(labels.join(QLatin1Char('|'))));
    }

    // The catalogue is brought up to date with the sources as the maintainers do (lupdate) in a copy: a text
    // added to the program without its English, or an English that lost a placeholder, a mnemonic or a tag,
    // is listed.
    void catalogueHasEnglishForEveryText()
    {
#ifndef PELMORA_LUPDATE
        // PELMORA_LUPDATE holds the lupdate path found at configure time; without it the case is
        // skipped, not failed.
        QSKIP("lupdate was not found when the tests were configured");
#else
        // The work is done on a copy inside a temporary directory, so the catalogue in the source
        // tree is left unchanged. The directory is removed when dir goes out of scope.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("pelmora_en.ts"));
        QVERIFY(QFile::copy(QStringLiteral(PELMORA_SOURCE_DIR "/translations/pelmora_en.ts"), copy));
        QProcess lupdate;
        lupdate.setWorkingDirectory(QStringLiteral(PELMORA_SOURCE_DIR));
        // -no-obsolete drops texts that are gone from the sources, and -locations none leaves out
        // file references. As a result, only the listed source directories decide which entries
        // exist.
        lupdate.start(QStringLiteral(PELMORA_LUPDATE),
                      {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                       QStringLiteral("src/core"), QStringLiteral("src/gui"), QStringLiteral("src/app"),
                       QStringLiteral("src/ctl"), QStringLiteral("-ts"), copy});
        // lupdate gets up to two minutes; on a non-zero exit, its error output is shown.
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

        QString error;
        const QList<CatalogueEntry> entries = readCatalogue(copy, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!entries.isEmpty());
        QStringList faults;
        for (const CatalogueEntry& e : entries) {
            const QString where = e.context + QStringLiteral(": ") + e.source;
            // An unfinished mark, no translation, or any empty form counts as missing English, and
            // the finer checks are skipped for that entry.
            if (!e.finished || e.translations.isEmpty() || e.translations.contains(QString())) {
                faults << QStringLiteral("no English: ") + where;
                continue;
            }
            for (const QString& english : e.translations) {
                // For plural entries, %n is removed from both sides, and the check after the loop
                // requires it in at least one form instead. Example: source "%n file(s)" with
                // forms "one file" and "%n files" leaves no kept parts on either side, and the
                // joined forms still hold %n, so the entry passes.
                QString source = e.source;
                // A plural form may name the count in words; %n is required in one of them.
                if (e.translations.size() > 1)
                    source.remove(QStringLiteral("%n"));
                QStringList kept = keptParts(english);
                if (e.translations.size() > 1)
                    kept.removeAll(QStringLiteral("%n"));
                if (kept != keptParts(source))
                    faults << QStringLiteral("placeholders or tags differ: ") + where + QStringLiteral(" -> ") +
                                  english;
                // The mnemonic check uses the untouched source, so a mnemonic in the source needs
                // one in every English form, and the reverse.
                if (hasMnemonic(e.source) != hasMnemonic(english))
                    faults << QStringLiteral("mnemonic differs: ") + where + QStringLiteral(" -> ") + english;
                // A non-empty result from UiTexts::chinese is reported as Chinese left in the
                // English.
                if (!UiTexts::chinese({english}).isEmpty())
                    faults << QStringLiteral("Chinese left: ") + where + QStringLiteral(" -> ") + english;
            }
            if (e.translations.size() > 1 && !e.translations.join(QString()).contains(QStringLiteral("%n")) &&
                e.source.contains(QStringLiteral("%n")))
                faults << QStringLiteral("count lost: ") + where;
        }
        // All faults are gathered and reported together, one per line, so a single run lists every
        // text to fix.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
#endif
    }

    // Windows made after the language is installed speak it; switching back to Chinese restores the source texts.
    void windowsSpeakTheInstalledLanguage_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* name : {"frmLogin", "frmNetSet", "frmPassword", "frmAbout"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void windowsSpeakTheInstalledLanguage()
    {
        QFETCH(QString, window);
        // make builds a new window on each call. Any name not matched earlier falls through to
        // frmAbout, which covers the last data row.
        const auto make = [&window]() -> std::unique_ptr<QWidget> {
            if (window == QLatin1String("frmLogin"))
                return std::make_unique<frmLogin>();
            if (window == QLatin1String("frmNetSet"))
                return std::make_unique<frmNetSet>();
            if (window == QLatin1String("frmPassword"))
                return std::make_unique<frmPassword>();
            return std::make_unique<frmAbout>();
        };
        Translations::install(qApp, QStringLiteral("en"));
        QStringList english;
        {
            const std::unique_ptr<QWidget> w = make();
            english = UiTexts::of(w.get());
        }
        // Installing zh_CN last also leaves the application in Chinese for the cases that follow.
        Translations::install(qApp, QStringLiteral("zh_CN"));
        const std::unique_ptr<QWidget> w = make();
        const QStringList chinese = UiTexts::of(w.get());
        QVERIFY(!english.isEmpty());
        // The English texts must hold no Chinese, and the window built after switching back must
        // hold some.
        QVERIFY2(UiTexts::chinese(english).isEmpty(), qPrintable(UiTexts::chinese(english).join(QLatin1Char('|'))));
        QVERIFY2(!UiTexts::chinese(chinese).isEmpty(), qPrintable(chinese.join(QLatin1Char('|'))));
    }

    // The language comes from the desktop's settings: the test program runs again under each desktop's
    // variables and reports what its windows and messages show.
    void desktopLanguageChoosesTheTexts_data()
    {
        QTest::addColumn<QStringList>("environment");
        // The last column keeps only the language part of the locale name, e.g. "en" for en_GB.
        QTest::addColumn<QStringList>("expected"); // login title, OK button, question, Yes button, locale
        const QStringList english{QStringLiteral("Sign In"), QStringLiteral("&OK"),
                                  QStringLiteral("Delete for good? A document deleted for good cannot be restored. "
                                                 "Choose ‘Yes’ to delete for good, ‘No’ to move to the Recycle Bin."),
                                  QStringLiteral("Yes"), QStringLiteral("en")};
        // The Chinese question text is taken from the code itself, so it is not pinned to a fixed
        // wording here.
        const QStringList chinese{QStringLiteral("用户登录"), QStringLiteral("确定(&O)"),
                                  MyFolderCommands::deleteQuestion(), QStringLiteral("是"), QStringLiteral("zh")};
        // LC_ALL beats LANG, and LANGUAGE's list is searched in order for a language that has a
        // catalogue. C and languages without a catalogue fall back to Chinese.
        QTest::newRow("LANG English") << QStringList{QStringLiteral("LANG=en_US.UTF-8")} << english;
        QTest::newRow("LANGUAGE list, German first")
            << QStringList{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=de:en")} << english;
        QTest::newRow("LC_ALL wins over LANG")
            << QStringList{QStringLiteral("LANG=zh_CN.UTF-8"), QStringLiteral("LC_ALL=en_GB.UTF-8")} << english;
        QTest::newRow("LANG Chinese") << QStringList{QStringLiteral("LANG=zh_CN.UTF-8")} << chinese;
        QTest::newRow("C locale") << QStringList{QStringLiteral("LC_ALL=C.UTF-8")} << chinese;
        QTest::newRow("French, no catalogue") << QStringList{QStringLiteral("LANG=fr_FR.UTF-8")} << chinese;
    }
    void desktopLanguageChoosesTheTexts()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString report = dir.filePath(QStringLiteral("report.txt"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited locale variables are removed first, so the child sees only this row's
        // settings, whatever the locale of the machine running the tests.
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        for (const QString& assignment : environment)
            env.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
        env.insert(QStringLiteral("PELMORA_LANGUAGE_REPORT"), report);
        // offscreen lets the child create windows without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        // The child is this same binary asked to run only reportLanguage. initTestCase runs there
        // too, so the child chooses its language from its own environment.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("reportLanguage")});
        QVERIFY(child.waitForFinished(60000));
        // The child gets up to a minute; on failure, its standard output is shown.
        QVERIFY2(child.exitCode() == 0, child.readAll().constData());
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The report is written without a trailing newline, so splitting it gives exactly the five
        // expected lines.
        const QStringList reported = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(reported, expected);
    }

    // Run by desktopLanguageChoosesTheTexts in a child process; skipped otherwise.
    void reportLanguage()
    {
        const QString report = qEnvironmentVariable("PELMORA_LANGUAGE_REPORT");
        if (report.isEmpty())
            QSKIP("runs as the child of desktopLanguageChoosesTheTexts");
        frmLogin login;
        // The question box is opened and closed through the helper; its text and its Yes label
        // come back as entries 0 and 1.
        const QStringList question = deleteQuestionAsShown();
        QCOMPARE(question.size(), 4);
        // Command1's text is read raw, mnemonic included, unlike the Yes label, which shown() has
        // stripped. The locale line keeps only the part before '_'.
        QStringList lines{login.windowTitle(), login.findChild<QPushButton*>(QStringLiteral("Command1"))->text(),
                          question.at(0), question.at(1), QLocale().name().section(QLatin1Char('_'), 0, 0)};
        QFile file(report);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The lines are joined without a trailing newline, which the parent's split depends on.
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
    }
};

PELMORA_TEST_MAIN(TestTranslations)
#include "TestTranslations.moc"

#include "ClientApp.h"
#include "MyFolderCommands.h"
#include "Prompt.h"
#include "TestEnv.h"
#include "Translations.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
// A button's text without its keyboard mnemonic: "是(&Y)" and "&Yes" read 是 and Yes.
QString shown(const QString& text)
{
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return t.remove(QLatin1Char('&'));
}

// Runs inspect on the next modal window once it is up, then closes it.
void whenModalShows(const std::function<void(QWidget*)>& inspect)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        inspect(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    timer->start();
}
} // namespace

// The real message boxes and file dialogs, with the translations the program installs at start.
class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Prompt::setHandler(nullptr);
        ClientApp::setUpApplication(qApp);
    }

    void languageFollowsTheDesktopWithChineseTheDefault_data()
    {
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
        QVERIFY(Translations::availableLanguages().startsWith(QStringLiteral("zh_CN")));
    }

    // A misread button of this question deletes for good.
    void deleteQuestionButtonsAreChinese()
    {
        QStringList buttons;
        QString okText;
        whenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                buttons << (box->button(b) ? shown(box->button(b)->text()) : QString());
        });
        const Prompt::Answer answer = Prompt::ask(nullptr, MyFolderCommands::deleteQuestion(),
                                                  Prompt::Buttons::YesNoCancel, Prompt::Answer::Cancel);
        QCOMPARE(answer, Prompt::Answer::Cancel);
        QCOMPARE(buttons, (QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}));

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
            QVERIFY(dialog);
            for (QFileDialog::DialogLabel l : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType})
                labels << dialog->labelText(l);
            // Labels the dialog sets on its own widgets, besides those labelText() reports.
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                labels << shown(b->text());
        });
        QVERIFY(Prompt::openFiles(nullptr, QStringLiteral("选择文件"), QStringLiteral("*.*")).isEmpty());
        QVERIFY(!labels.isEmpty());
        // Dates and sizes the dialog writes follow the language too.
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString& label : labels)
            QVERIFY2(!latin.match(label).hasMatch(), qPrintable(labels.join(QLatin1Char('|'))));
    }
};

PELMORA_TEST_MAIN(TestTranslations)
#include "TestTranslations.moc"

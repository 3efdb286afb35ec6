// Qt's own dialogs and menus in the program's language, whatever the
// machine's locale (run by ctest with LANG unset and with C.UTF-8): the
// application object loads Qt's translations for the program's locale, so
// the print dialog and the edit box's context menu read in Portuguese.
// Leaves a picture of the print dialog in <build>/screens/.

#include "ui/application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>

#include <iostream>
#include <memory>

namespace {

QString screensDir()
{
    const QString build = qEnvironmentVariable("KEVRA_BINARY_DIR");
    // Run by hand: the build folder above the test's bin/.
    return (build.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : build) + QStringLiteral("/screens");
}

QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>())
        texts << label->text();
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        texts << button->text();
    for (QGroupBox *box : root->findChildren<QGroupBox *>())
        texts << box->title();
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    }
    texts.removeAll(QString());
    for (QString &text : texts)
        text.remove(QLatin1Char('&'));
    return texts;
}

class QtTranslations : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // What the test needs, also when run by hand outside ctest (a
        // platform given, Xvfb's for a picture, is kept).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The machine's locale as ctest gives it (KEVRA_TEST_LOCALE: "unset"
        // for no LANG at all, or a LANG such as C.UTF-8): the program's
        // language decides, not the environment.
        const QByteArray locale = qgetenv("KEVRA_TEST_LOCALE");
        if (!locale.isEmpty()) {
            for (const char *name : {"LANG", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"})
                qunsetenv(name);
            if (locale != "unset")
                qputenv("LANG", locale);
        }
        static int argc = 1;
        static char name[] = "qt_translations_test";
        static char *argv[] = {name, nullptr};
        s_app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
    }
    static QApplication *s_app;
};

QApplication *QtTranslations::s_app = nullptr;

TEST_F(QtTranslations, PrintDialogAndEditMenuSpeakPortuguese)
{
    ui::Application application; // loads Qt's translations
    EXPECT_TRUE(ui::installQtTranslations()) << "installed once, found again";

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList actions;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            actions << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_TRUE(actions.contains(QStringLiteral("Desfazer"))) << actions.join(u'|').toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("Colar"))) << actions.join(u'|').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("Paste")));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::temp().filePath(QStringLiteral("kevra-dialogo.pdf")));
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    dialog.show();
    QApplication::processEvents();
    const QStringList texts = visibleTexts(&dialog);
    for (const char *english : {"Cancel", "Print", "Copies", "Properties", "Options", "Printer", "Pages from"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english << " in " << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Imprimir"))) << texts.join(u'|').toStdString();

    QDir().mkpath(screensDir());
    const QString picture = screensDir() + QStringLiteral("/print-dialog-pt_BR-LANG-%1.png")
                                               .arg(QString::fromLocal8Bit(qgetenv("KEVRA_TEST_LOCALE")));
    EXPECT_TRUE(dialog.grab().save(picture)) << picture.toStdString();
    // And with its options open: range, copies, colour, duplex.
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (button->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Opções")))
            button->click();
    }
    QApplication::processEvents();
    const QString withOptions = screensDir() + QStringLiteral("/print-dialog-options-pt_BR.png");
    EXPECT_TRUE(dialog.grab().save(withOptions)) << withOptions.toStdString();
    std::cout << "print dialog: " << picture.toStdString() << " " << withOptions.toStdString() << "\nlabels: " << texts.join(u'|').toStdString() << std::endl;
    dialog.reject();
}

} // namespace

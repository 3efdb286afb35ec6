#include "casename.h"
#include "i18n/formtranslator.h"
#include "i18n/languagedispatcher.h"
#include "i18n/localizer.h"

#include "core/errors.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "i18n_test";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const auto *const qtEnvironment = testing::AddGlobalTestEnvironment(new QtEnvironment);

using i18n::FormTranslator;
using i18n::LanguageDispatcher;
using i18n::Localizer;
using Property = FormTranslator::Property;

// Dispatcher ---------------------------------------------------------------------

TEST(LanguageDispatcher, KnowsThreeLanguagesAndStartsInPortuguese)
{
    LanguageDispatcher dispatcher;
    EXPECT_EQ(LanguageDispatcher::languages(),
              QStringList({QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}));
    EXPECT_EQ(LanguageDispatcher::languageName(2), QStringLiteral("Spanish"));
    EXPECT_TRUE(LanguageDispatcher::languageName(4).isEmpty());
    EXPECT_EQ(dispatcher.activeLanguage(), 1);
}

TEST(LanguageDispatcher, SignalsOnlyRealChanges)
{
    LanguageDispatcher dispatcher;
    QSignalSpy spy(&dispatcher, &LanguageDispatcher::activeLanguageChanged);
    dispatcher.setActiveLanguage(2);
    dispatcher.setActiveLanguage(2);
    dispatcher.setActiveLanguage(9); // unknown: Portuguese
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
    EXPECT_EQ(dispatcher.activeLanguage(), 1);
}

struct LanguageTextCase
{
    const char *text;
    int language;
};

class LanguageFromText : public testing::TestWithParam<LanguageTextCase>
{
};

TEST_P(LanguageFromText, WholeNumberOfAKnownLanguageElsePortuguese)
{
    EXPECT_EQ(LanguageDispatcher::languageFromText(QString::fromUtf8(GetParam().text)), GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(Texts, LanguageFromText,
                         testing::Values(LanguageTextCase {"2", 2}, LanguageTextCase {"3", 3},
                                         LanguageTextCase {" 2 ", 2}, LanguageTextCase {"", 1},
                                         LanguageTextCase {"x", 1}, LanguageTextCase {"2,5", 1},
                                         LanguageTextCase {"0", 1}, LanguageTextCase {"4", 1},
                                         LanguageTextCase {"-2", 1}),
                         [](const testing::TestParamInfo<LanguageTextCase> &info) { return casename::fromText(info.param.text); });

// Form translator ----------------------------------------------------------------

// A component whose caption is a Qt property, as our speed buttons have.
class CaptionWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QString hint READ hint WRITE setHint)
public:
    using QWidget::QWidget;
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QString hint() const { return m_hint; }
    void setHint(const QString &hint) { m_hint = hint; }

private:
    QString m_caption;
    QString m_hint;
};

// The report-form base's toolbar with its translations.
struct PrintForm
{
    explicit PrintForm(LanguageDispatcher *dispatcher)
        : form(std::make_unique<QWidget>())
    {
        form->setObjectName(QStringLiteral("F_Print_Form5"));
        form->setWindowTitle(QStringLiteral("Relatorio"));
        visualiza = new CaptionWidget(form.get());
        visualiza->setObjectName(QStringLiteral("B_Visualiza"));
        sair = new QPushButton(QStringLiteral("&Sair"), form.get());
        sair->setObjectName(QStringLiteral("B_Sair"));
        label = new QLabel(QStringLiteral("Paginação"), form.get());
        label->setObjectName(QStringLiteral("Label2"));
        combo = new QComboBox(form.get());
        combo->setObjectName(QStringLiteral("cbForma"));
        combo->addItems({QStringLiteral("Excel"), QStringLiteral("Planilha")});
        combo->setCurrentIndex(1);
        action = new QAction(QStringLiteral("Imprime"), form.get());
        action->setObjectName(QStringLiteral("Imprime1"));

        translator = new FormTranslator(form.get(), dispatcher);
        translator->addText(QString(), Property::Caption,
                            {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")});
        translator->addText(QStringLiteral("B_Visualiza"), Property::Caption,
                            {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")});
        translator->addText(QStringLiteral("B_Visualiza"), Property::Hint,
                            {QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Vea el informe en video"),
                             QStringLiteral("View the report on video")});
        translator->addText(QStringLiteral("B_Sair"), Property::Caption,
                            {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
        translator->addText(QStringLiteral("B_Sair"), Property::Hint,
                            {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"),
                             QStringLiteral("Close the window")});
        translator->addText(QStringLiteral("Label2"), Property::Caption,
                            {QStringLiteral("Paginação"), QString(), QStringLiteral("Pages")});
        translator->addItems(QStringLiteral("cbForma"),
                             {{QStringLiteral("Excel"), QStringLiteral("Planilha")},
                              {QStringLiteral("Excel"), QStringLiteral("Hoja")},
                              {QStringLiteral("Excel"), QStringLiteral("Sheet")}});
        translator->addText(QStringLiteral("Imprime1"), Property::Caption,
                            {QStringLiteral("Imprime"), QStringLiteral("Imprime"), QStringLiteral("Print")});
        translator->addString(QStringLiteral("mbYes"),
                              {QStringLiteral("&Yes"), QStringLiteral("&Sí"), QStringLiteral("&Yes")});
    }

    std::unique_ptr<QWidget> form;
    CaptionWidget *visualiza;
    QPushButton *sair;
    QLabel *label;
    QComboBox *combo;
    QAction *action;
    FormTranslator *translator;
};

TEST(FormTranslator, OpenFormSwitchesWithTheDispatcher)
{
    LanguageDispatcher dispatcher;
    PrintForm f(&dispatcher);
    f.form->show();
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Relatorio"));
    EXPECT_EQ(f.visualiza->caption(), QStringLiteral("&Visualiza"));

    dispatcher.setActiveLanguage(LanguageDispatcher::English);
    EXPECT_EQ(f.translator->activeLanguage(), 3);
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Report"));
    EXPECT_EQ(f.visualiza->caption(), QStringLiteral("&View"));
    EXPECT_EQ(f.visualiza->hint(), QStringLiteral("View the report on video"));
    EXPECT_EQ(f.sair->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(f.sair->toolTip(), QStringLiteral("Close the window"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Pages"));
    EXPECT_EQ(f.action->text(), QStringLiteral("Print"));
    EXPECT_EQ(f.combo->itemText(1), QStringLiteral("Sheet"));
    EXPECT_EQ(f.combo->currentIndex(), 1);
    EXPECT_EQ(f.translator->string(QStringLiteral("mbYes")), QStringLiteral("&Yes"));

    dispatcher.setActiveLanguage(LanguageDispatcher::Spanish);
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Reporte"));
    EXPECT_EQ(f.sair->text(), QStringLiteral("&Salir"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Paginação")); // no Spanish text: Portuguese
    EXPECT_EQ(f.translator->string(QStringLiteral("mbYes")), QStringLiteral("&Sí"));
}

TEST(FormTranslator, FormCreatedLaterStartsInTheDispatchersLanguage)
{
    LanguageDispatcher dispatcher;
    dispatcher.setActiveLanguage(LanguageDispatcher::Spanish);
    PrintForm f(&dispatcher);
    EXPECT_EQ(f.translator->activeLanguage(), 2);
    f.form->show();
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Reporte"));
    EXPECT_EQ(f.visualiza->caption(), QStringLiteral("&Ver"));
    EXPECT_EQ(f.sair->toolTip(), QStringLiteral("Cierre la ventana"));
}

TEST(FormTranslator, WithoutDispatcherFollowsItsOwnLanguage)
{
    PrintForm f(nullptr);
    EXPECT_EQ(f.translator->activeLanguage(), 1);
    f.translator->setActiveLanguage(3);
    EXPECT_EQ(f.sair->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(f.translator->text(QStringLiteral("B_Sair"), Property::Hint), QStringLiteral("Close the window"));
}

TEST(FormTranslator, ApplierIsAskedFirst)
{
    LanguageDispatcher dispatcher;
    PrintForm f(&dispatcher);
    QStringList seen;
    f.translator->applier = [&](QObject *component, Property property, const QVariant &value) {
        if (component != f.sair || property != Property::Caption)
            return false;
        seen << value.toString();
        return true;
    };
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(seen, QStringList {QStringLiteral("E&xit")});
    EXPECT_EQ(f.sair->text(), QStringLiteral("&Sair")); // left to the applier
    EXPECT_EQ(f.sair->toolTip(), QStringLiteral("Close the window"));
}

TEST(FormTranslator, MissingComponentsAreSkipped)
{
    LanguageDispatcher dispatcher;
    PrintForm f(&dispatcher);
    f.translator->addText(QStringLiteral("B_Envia"), Property::Caption,
                          {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")});
    delete f.label;
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Report"));
}

// Localizer ----------------------------------------------------------------------

class LocalizerTest : public testing::Test
{
protected:
    QString write(const QByteArray &content)
    {
        const QString path = dir.filePath(Localizer::fileName());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QString failureOf(const QByteArray &content)
    {
        write(content);
        try {
            localizer.activateFromFolder(dir.path());
        } catch (const core::Exception &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir dir;
    Localizer localizer;
};

TEST_F(LocalizerTest, MissingFileChangesNothing)
{
    EXPECT_FALSE(localizer.activateFromFolder(dir.path()));
    EXPECT_FALSE(localizer.isActive());
    EXPECT_EQ(localizer.text(i18n::texts::GridNoData), QStringLiteral("<No data to display>"));
}

TEST_F(LocalizerTest, SelectsTheLanguageAtPositionOne)
{
    write("\xEF\xBB\xBF; textos\r\n"
          "[Languages]\r\n"
          "English=English\r\n"
          "Portuguese = Português (Brasil)\r\n"
          "Spanish=Español\r\n"
          "\r\n"
          "[portuguese]\r\n"
          "GridNoDataText = <Nenhum registro>\r\n"
          "GridRowCountText=%1 registro(s)\\nno total\r\n"
          "[Spanish]\r\n"
          "GridNoDataText=<No hay datos>\r\n");
    QSignalSpy spy(&localizer, &Localizer::changed);
    ASSERT_TRUE(localizer.activateFromFolder(dir.path()));
    EXPECT_TRUE(localizer.isActive());
    EXPECT_GE(spy.count(), 1);
    EXPECT_EQ(localizer.languages(),
              QStringList({QStringLiteral("English"), QStringLiteral("Portuguese"), QStringLiteral("Spanish")}));
    EXPECT_EQ(localizer.language(), QStringLiteral("Portuguese"));
    EXPECT_EQ(localizer.text(i18n::texts::GridNoData), QStringLiteral("<Nenhum registro>"));
    EXPECT_EQ(localizer.text(i18n::texts::GridRowCount), QStringLiteral("%1 registro(s)\nno total"));
    EXPECT_EQ(localizer.text(i18n::texts::EditMenuCopy), QStringLiteral("&Copy")); // not translated

    localizer.selectLanguage(2);
    EXPECT_EQ(localizer.text(i18n::texts::GridNoData), QStringLiteral("<No hay datos>"));
    localizer.setActive(false);
    EXPECT_EQ(localizer.text(i18n::texts::GridNoData), QStringLiteral("<No data to display>"));
}

struct PositionCase
{
    const char *languages;
    int position;
    int index;
};

class LocalizerPositionTest : public LocalizerTest, public testing::WithParamInterface<PositionCase>
{
};

TEST_P(LocalizerPositionTest, PositionIsClampedToTheList)
{
    write(QByteArray("[Languages]\n") + GetParam().languages);
    ASSERT_TRUE(localizer.activateFromFolder(dir.path(), GetParam().position));
    EXPECT_EQ(localizer.languageIndex(), GetParam().index);
    EXPECT_TRUE(localizer.isActive());
}

INSTANTIATE_TEST_SUITE_P(Lists, LocalizerPositionTest,
                         testing::Values(PositionCase {"A=a\nB=b\nC=c\n", 1, 1}, PositionCase {"A=a\n", 1, 0},
                                         PositionCase {"", 1, -1}, PositionCase {"A=a\nB=b\n", 5, 1},
                                         PositionCase {"A=a\nB=b\n", -3, 0},
                                         PositionCase {"A=a\nA=again\nB=b\n", 1, 1}),
                         [](const testing::TestParamInfo<PositionCase> &info) { return casename::fromText(info.param.languages) + "_At" + casename::fromNumber(info.param.position); });

TEST_F(LocalizerTest, NoLanguageMeansBuiltInTexts)
{
    write("[Languages]\n[Portuguese]\nGridNoDataText=x\n");
    ASSERT_TRUE(localizer.activateFromFolder(dir.path()));
    EXPECT_TRUE(localizer.language().isEmpty());
    EXPECT_EQ(localizer.text(i18n::texts::GridNoData), QStringLiteral("<No data to display>"));
}

struct BadFileCase
{
    const char *name;
    const char *content;
    const char *reason;
};

class LocalizerBadFileTest : public LocalizerTest, public testing::WithParamInterface<BadFileCase>
{
};

TEST_P(LocalizerBadFileTest, UnreadableFileRaisesAndStaysInactive)
{
    const QString message = failureOf(GetParam().content);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível ler o arquivo de tradução"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().reason))) << message.toStdString();
    EXPECT_FALSE(localizer.isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LocalizerBadFileTest,
    testing::Values(BadFileCase {"NotKeyEqualsText", "[Languages]\nA=a\njust words\n", "linha 3"},
                    BadFileCase {"KeyOutsideSection", "A=a\n", "linha 1"},
                    BadFileCase {"BrokenSection", "[Languages\n", "linha 1"},
                    BadFileCase {"NotUtf8", "[Languages]\nPortugu\xEAs=x\n", "UTF-8"}),
    [](const testing::TestParamInfo<BadFileCase> &info) { return std::string(info.param.name); });

TEST_F(LocalizerTest, FolderInPlaceOfTheFileRaises)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(Localizer::fileName()));
    EXPECT_THROW(localizer.activateFromFolder(dir.path()), core::Exception);
    EXPECT_FALSE(localizer.isActive());
}

TEST_F(LocalizerTest, OversizedFileRaises)
{
    write(QByteArray("[Languages]\nA=a\n[A]\nk=") + QByteArray(Localizer::MaxFileSize, 'x'));
    EXPECT_THROW(localizer.activateFromFolder(dir.path()), core::Exception);
}

} // namespace

#include "i18n_test.moc"

// The consultation window TF_Consult_Form5: its toolbar, the search step and
// the ordering of the grid's query by a clicked title.

#include "forms_fixture.h"

#include "C_Consult_Form5.h"

#include "core/errors.h"
#include "db/query.h"
#include "ui/edit.h"

#include <QHeaderView>

namespace {

// Puts a filter field, a query and a grid on the consultation window, as a concrete consultation
// would, so that its toolbar, search and ordering can be tried. The grid passes a title click to
// CliqueTitulo, which rewrites the text of Q_Consulta and opens it again. The tests set a
// statement, click a column title and then compare the lines of the statement and the order of the
// rows. The ordering block is found by marker comments inside the statement, so much of the
// checking is about where those markers stand.
class TF_Consulta : public TF_Consult_Form5
{
public:
    explicit TF_Consulta(QWidget *owner = nullptr)
        : TF_Consult_Form5(owner)
    {
        setObjectName(QStringLiteral("F_Consulta"));
        setClientSize(489, 300);
        edtFiltro = new ui::Edit(this);
        edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
        edtFiltro->setGeometry(10, 45, 120, 21);
        // The form is the owner of the query and the controls, so freeing the form is all the
        // cleanup they need.
        Q_Consulta = new db::TQuery(this);
        Q_Consulta->setDatabaseName(QStringLiteral("Data_Base"));
        DBGrid1 = new ui::DataGrid(this);
        DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
        DBGrid1->setGeometry(10, 75, 460, 200);
        DBGrid1->setQuery(Q_Consulta);
        DBGrid1->OnTitleClick = [this](ui::GridColumn *column) { CliqueTitulo(column); };
    }

    ui::Edit *edtFiltro;
    db::TQuery *Q_Consulta;
    ui::DataGrid *DBGrid1;
};

class ConsultFormTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        m_db = std::make_unique<uitest::ScratchDatabase>();
        // The descriptions are not in the order of the codes, so sorting by either column gives a
        // different sequence. The third column is named PESO "KG", with real quotes in the name,
        // which SQL writes doubled.
        m_db->exec(QStringLiteral(
            "CREATE TABLE PRODUTO (CODIGO NUMBER, DESCRICAO VARCHAR2(30), \"PESO \"\"KG\"\"\" NUMBER);"
            "INSERT INTO PRODUTO VALUES (1, 'Picanha', 3), (2, 'Alcatra', 1), (3, 'Maminha', 2);"));
        form = ui::create<TF_Consulta>();
    }
    void TearDown() override
    {
        // The form goes first because its query may still be open on the scratch database.
        form->free();
        m_db.reset();
        FormsTest::TearDown();
    }

    void abre(const QStringList &linhas)
    {
        form->Q_Consulta->sql().setLines(linhas);
        form->Q_Consulta->open();
    }

    void cliqueTitulo(int coluna)
    {
        // Sends the header's own signal instead of a mouse click, so the window need not be shown.
        // Columns count from 0.
        Q_EMIT form->DBGrid1->horizontalHeader()->sectionClicked(coluna);
    }

    // Moves the query through all its rows and leaves it at the end, so a check of the current
    // record has to come before this call.
    QStringList primeiraColuna()
    {
        QStringList valores;
        db::TQuery *q = form->Q_Consulta;
        for (q->first(); !q->eof(); q->next())
            valores << q->field(0).asString();
        return valores;
    }

    std::unique_ptr<uitest::ScratchDatabase> m_db;
    TF_Consulta *form = nullptr;
};

TEST_F(ConsultFormTest, ToolbarButtons)
{
    form->show();
    struct Case
    {
        ui::SpeedButton *button;
        const char *caption;
        const char *hint;
        bool visible;
    };
    const Case cases[] = {
        {form->B_Sair, "&Sair", "Fechar a janela", true},
        {form->B_Localiza, "&Localizar", "Localiza um registro", true},
        {form->b_detalhe, "&Detalhes", "Exibir detalhes do item selecionado", true},
        {form->b_imprime, "&Imprime", "Imprimir os dados da consulta", true},
        {form->b_grafico, "&Gráfico", "Exibir o gráfico da consulta", false},
    };
    // The exit button starts at 1 and is 65 wide, and the separator after it takes 8, so the next
    // button starts at 74. The visible ones then follow at 74, 139 and 204.
    int left = 1 + 65 + 8;
    for (const Case &c : cases) {
        EXPECT_EQ(c.button->caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.button->hint(), QString::fromUtf8(c.hint));
        // Asks whether the button would show within the form, so the result does not depend on the
        // window itself being on screen.
        EXPECT_EQ(c.button->isVisibleTo(form), c.visible) << c.caption;
        EXPECT_EQ(c.button->size(), QSize(65, 26));
        EXPECT_TRUE(c.button->font().bold());
        // The exit button comes before the counted positions, and the hidden chart button has no
        // place in the row to check.
        if (c.button != form->B_Sair && c.visible) {
            EXPECT_EQ(c.button->x(), left) << c.caption;
            left += 65;
        }
    }
    EXPECT_EQ(form->ToolButton1->x(), 66);
    EXPECT_EQ(form->ToolButton1->width(), 8);
    EXPECT_EQ(form->borderIcons(),
              ui::Form::BorderIcons(ui::Form::SystemMenu | ui::Form::Minimize | ui::Form::Maximize));
    // The base window gives these three buttons no action of their own.
    EXPECT_FALSE(form->b_detalhe->OnClick);
    EXPECT_FALSE(form->b_imprime->OnClick);
    EXPECT_FALSE(form->b_grafico->OnClick);
    form->hide();
}

TEST_F(ConsultFormTest, SearchTakesTheFocusFromEveryControl)
{
    int exits = 0;
    // Counts how often the filter field is left, which is when a form would take over what was
    // typed.
    form->edtFiltro->OnExit = [&](QObject *) { ++exits; };
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.focus(QStringLiteral("edtFiltro"));
    driver.click(QStringLiteral("B_Localiza"));
    // A click on a speed button does not take the focus by itself, so the search step has to clear
    // it for the field's exit to run.
    EXPECT_EQ(form->activeControl(), nullptr);
    EXPECT_EQ(exits, 1);
    // The shortcut comes from the caption &Localizar. No control has the focus any more, so a
    // second search triggers no further exit.
    driver.pressAlt(QLatin1Char('l'));
    EXPECT_EQ(exits, 1);
}

TEST_F(ConsultFormTest, TitleClickWithoutMarkerAppendsBothMarkersAndTheOrdering)
{
    abre({QStringLiteral("select * from produto")});
    cliqueTitulo(1);
    EXPECT_EQ(form->Q_Consulta->sql().lines(),
              (QStringList {QStringLiteral("select * from produto"), QStringLiteral("/* Clausula WHERE */"),
                            QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"DESCRICAO\"")}));
    EXPECT_TRUE(form->Q_Consulta->active());
    // Checked before primeiraColuna moves the query: after the reopening it stands on the first
    // row.
    EXPECT_EQ(form->Q_Consulta->recNo(), 1);
    // By description the order is Alcatra, Maminha, Picanha, which are codes 2, 3 and 1.
    EXPECT_EQ(primeiraColuna(), (QStringList {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}));
    EXPECT_FALSE(ui::isWaitCursor());

    // Another title: the ordering block is replaced, the WHERE marker stays.
    cliqueTitulo(0);
    EXPECT_EQ(form->Q_Consulta->sql().lines(),
              (QStringList {QStringLiteral("select * from produto"), QStringLiteral("/* Clausula WHERE */"),
                            QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"CODIGO\"")}));
    // The same title twice gives the same statement (always ascending).
    cliqueTitulo(0);
    EXPECT_EQ(form->Q_Consulta->sql().count(), 4);
    EXPECT_EQ(form->Q_Consulta->sql().at(3), QStringLiteral("ORDER BY \"CODIGO\""));
    EXPECT_EQ(primeiraColuna(), (QStringList {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(ConsultFormTest, TitleClickOnAMarkedStatementReplacesFromTheLastMarker)
{
    // The ORDER BY marker is the sixth line. Everything from it on is replaced, while the WHERE
    // marker and its condition above it stay.
    abre({QStringLiteral("SELECT * FROM ("), QStringLiteral("select * from produto"), QStringLiteral(")"),
          QStringLiteral("/* Clausula WHERE */"), QStringLiteral("WHERE \"CODIGO\" > 1"),
          QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"CODIGO\"")});
    cliqueTitulo(1);
    EXPECT_EQ(form->Q_Consulta->sql().lines(),
              (QStringList {QStringLiteral("SELECT * FROM ("), QStringLiteral("select * from produto"),
                            QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
                            QStringLiteral("WHERE \"CODIGO\" > 1"), QStringLiteral("/* Clausula ORDER BY */"),
                            QStringLiteral("ORDER BY \"DESCRICAO\"")}));
    // The condition drops code 1, so Alcatra and Maminha remain; this shows that the filter still
    // works after the reordering.
    EXPECT_EQ(primeiraColuna(), (QStringList {QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(ConsultFormTest, MarkerOnTheFirstLineCountsAsAbsent)
{
    // The marker shares its line with the select. Replacing from that line would delete the query
    // itself, so both markers are added below as if there were none.
    abre({QStringLiteral("select * from produto /* Clausula ORDER BY */")});
    cliqueTitulo(0);
    EXPECT_EQ(form->Q_Consulta->sql().lines(),
              (QStringList {QStringLiteral("select * from produto /* Clausula ORDER BY */"),
                            QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                            QStringLiteral("ORDER BY \"CODIGO\"")}));
}

TEST_F(ConsultFormTest, QuoteInsideTheFieldNameIsDoubled)
{
    abre({QStringLiteral("select * from produto")});
    cliqueTitulo(2);
    // Each quote in the field name is written twice and the whole is enclosed in quotes, so PESO
    // "KG" cannot end the name early.
    EXPECT_EQ(form->Q_Consulta->sql().at(3), QStringLiteral("ORDER BY \"PESO \"\"KG\"\"\""));
    // The server takes no double quote inside a quoted name: the reopening
    // fails and goes to the handler, as any failed reopening does.
    EXPECT_EQ(uitest::exceptions().size(), 1);
    EXPECT_FALSE(form->Q_Consulta->active());
}

TEST_F(ConsultFormTest, FailedReopenGoesToTheHandlerAndKeepsTheNewText)
{
    abre({QStringLiteral("select codigo, descricao from produto")});
    ui::GridColumn *coluna = form->DBGrid1->column(1);
    // The ordering uses the column's field name, so a name the table lacks yields a statement that
    // cannot be opened.
    coluna->setFieldName(QStringLiteral("INEXISTENTE"));
    cliqueTitulo(1);
    EXPECT_EQ(uitest::exceptions().size(), 1);
    EXPECT_FALSE(form->Q_Consulta->active());
    // The old statement is not restored: the query stays closed with the new ordering in its text.
    EXPECT_EQ(form->Q_Consulta->sql().at(3), QStringLiteral("ORDER BY \"INEXISTENTE\""));
    // The wait cursor must be taken back on the failing path too, or the window would keep looking
    // busy.
    EXPECT_FALSE(ui::isWaitCursor());
}

} // namespace

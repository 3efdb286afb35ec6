// The table model over a query, on a real database file.

#include "db_fixture.h"

#include "core/convert.h"
#include "core/errors.h"
#include "db/querymodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

class QueryModelTest : public QueryFixture
{
protected:
    void abre(const QString &sql)
    {
        m_query.close();
        m_query.sql().setText(sql);
        m_query.open();
    }

    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return m_model.data(m_model.index(row, column), role);
    }

    db::QueryModel m_model;
};

TEST_F(QueryModelTest, CellsGiveTextAlignmentAndValueThroughTheirRoles)
{
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m_model.setQuery(&m_query);
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.columnCount(), 0);
    abre(QStringLiteral("select i.id_inventario, i.data, i.data_base_estoque, a.nome, i.data_fim_contagem - i.data dias\n"
                        "from kevra_pcp.inventario i, kevra_mat.almoxarifado a\n"
                        "where a.codigo_almoxarifado = i.codigo_almoxarifado order by i.id_inventario"));
    ASSERT_EQ(m_model.rowCount(), 3);
    ASSERT_EQ(m_model.columnCount(), 5); // without columns of its own: one per field
    m_query.field(3).setDisplayLabel(QStringLiteral("Almoxarifado"));
    EXPECT_EQ(m_model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID_INVENTARIO"));
    EXPECT_EQ(m_model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Almoxarifado"));

    struct Caso
    {
        int row, column;
        QString text;
        Qt::Alignment alignment;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Caso casos[] = {
        {0, 0, QStringLiteral("10"), right},
        {0, 1, QStringLiteral("15/03/2023"), left},
        {0, 2, QStringLiteral("14/03/2023 18:00:00"), left},
        {0, 3, QStringLiteral("Câmara Fria"), left},
        {0, 4, core::floatToStr(1.5), right},
        {2, 2, QString(), left}, // NULL
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.text.toStdString());
        EXPECT_EQ(cell(caso.row, caso.column).toString(), caso.text);
        EXPECT_EQ(cell(caso.row, caso.column).toString(), m_model.displayText(caso.row, caso.column));
        EXPECT_EQ(cell(caso.row, caso.column, Qt::TextAlignmentRole).value<Qt::Alignment>(), caso.alignment);
        EXPECT_EQ(cell(caso.row, caso.column, db::QueryModel::ValueRole), m_query.valueAt(caso.row, caso.column));
    }
    // no check box, no colours, nothing to edit
    EXPECT_FALSE(cell(0, 0, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(cell(0, 0, Qt::BackgroundRole).isValid());
    EXPECT_EQ(m_model.flags(m_model.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    EXPECT_FALSE(m_model.setData(m_model.index(0, 0), 5, Qt::EditRole));

    // the vertical header marks the current record and follows it
    QSignalSpy current(&m_model, &db::QueryModel::currentRowChanged);
    EXPECT_EQ(m_model.headerData(0, Qt::Vertical).toString(), QStringLiteral("\u25B8"));
    m_query.last();
    EXPECT_EQ(m_model.currentRow(), 2);
    EXPECT_EQ(m_model.headerData(0, Qt::Vertical).toString(), QString());
    EXPECT_EQ(m_model.headerData(2, Qt::Vertical).toString(), QStringLiteral("\u25B8"));
    m_model.setCurrentRow(1);
    EXPECT_EQ(m_query.recNo(), 2);
    EXPECT_EQ(current.count(), 2);
    EXPECT_EQ(current.last().at(0).toInt(), 1);
}

TEST_F(QueryModelTest, CheckBoxColumnIsToggledThroughSetDataAndColoursComeFromTheStyle)
{
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    db::QueryModel::Column sel;
    sel.fieldName = QStringLiteral("SEL");
    sel.checkBox = true;
    sel.userCheckable = true;
    sel.title = QString(""); // an empty title, not the field's label
    db::QueryModel::Column id;
    id.fieldIndex = 1;
    id.titleAlignment = Qt::AlignCenter;
    db::QueryModel::Column nenhum; // shows no field
    m_model.setColumns({sel, id, nenhum});
    m_model.setQuery(&m_query);
    m_query.setCachedUpdates(true);
    abre(QStringLiteral("select case when id_inventario = 11 then 1 else 0 end sel, id_inventario "
                        "from kevra_pcp.inventario order by 2"));
    ASSERT_EQ(m_model.rowCount(), 3);
    ASSERT_EQ(m_model.columnCount(), 3);
    EXPECT_EQ(m_model.headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(m_model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("ID_INVENTARIO"));
    EXPECT_EQ(m_model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(m_model.fieldOf(0), 0);
    EXPECT_EQ(m_model.fieldOf(2), -1);
    EXPECT_EQ(cell(0, 2).toString(), QString());

    QList<int> estados;
    for (int row = 0; row < 3; ++row)
        estados << cell(row, 0, Qt::CheckStateRole).toInt();
    EXPECT_EQ(estados, (QList<int> {Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
    EXPECT_FALSE(cell(0, 0).isValid()); // a check box shows no text
    EXPECT_TRUE(m_model.flags(m_model.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(m_model.flags(m_model.index(0, 1)).testFlag(Qt::ItemIsUserCheckable));

    // a toggle posts the value to the local copy and repaints its row only
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(m_model.setData(m_model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(m_query.recNo(), 3);
    EXPECT_EQ(m_query.field(0).asInteger(), 1);
    EXPECT_EQ(cell(2, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    ASSERT_GE(changed.count(), 1);
    for (const QList<QVariant> &signal : std::as_const(changed)) {
        EXPECT_EQ(signal.at(0).toModelIndex().row(), 2);
        EXPECT_EQ(signal.at(1).toModelIndex().row(), 2);
    }
    ASSERT_TRUE(m_model.setData(m_model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(m_query.valueAt(1, 0).toInt(), 0);
    EXPECT_FALSE(m_model.setData(m_model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_NO_THROW(m_model.rethrowFailure());

    // colours and font come from the caller's style function
    m_model.setCellStyle([](int row, int column, int role) -> QVariant {
        if (role == Qt::ForegroundRole)
            return QStringLiteral("fg %1 %2").arg(row).arg(column);
        if (role == Qt::BackgroundRole)
            return QStringLiteral("bg %1 %2").arg(row).arg(column);
        return QVariant();
    });
    EXPECT_EQ(cell(2, 1, Qt::ForegroundRole).toString(), QStringLiteral("fg 2 1"));
    EXPECT_EQ(cell(0, 0, Qt::BackgroundRole).toString(), QStringLiteral("bg 0 0"));
    EXPECT_FALSE(cell(0, 0, Qt::FontRole).isValid());

    // a query that takes no edits: setData fails and keeps the reason
    m_model.setCellStyle({});
    m_query.setCachedUpdates(false);
    abre(m_query.sql().text());
    EXPECT_FALSE(m_model.setData(m_model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_THROW(m_model.rethrowFailure(), core::Exception);
    EXPECT_NO_THROW(m_model.rethrowFailure()); // once
    EXPECT_EQ(cell(0, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(QueryModelTest, ResetsWhenTheQueryOpensOrCloses)
{
    m_model.setQuery(&m_query);
    QSignalSpy resets(&m_model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    abre(QStringLiteral("select id_inventario from kevra_pcp.inventario"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m_model.rowCount(), 3);

    // a new statement: one reset to close, one to open
    abre(QStringLiteral("select id_inventario, situacao from kevra_pcp.inventario where id_inventario > 10"));
    EXPECT_EQ(resets.count(), 3);
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(m_model.columnCount(), 2);
    EXPECT_EQ(cell(1, 0).toString(), QStringLiteral("12"));

    m_query.close();
    EXPECT_EQ(resets.count(), 4);
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.columnCount(), 0);
    EXPECT_EQ(m_model.currentRow(), -1);
    EXPECT_FALSE(cell(0, 0).isValid());
    EXPECT_EQ(changed.count(), 0);

    // a query that goes away leaves an empty model
    auto outra = std::make_unique<db::TQuery>();
    outra->setDatabaseName(QStringLiteral("Data_Base"));
    outra->sql().setText(QStringLiteral("select id_inventario from kevra_pcp.inventario"));
    m_model.setQuery(outra.get());
    outra->open();
    EXPECT_EQ(m_model.rowCount(), 3);
    outra.reset();
    EXPECT_EQ(m_model.query(), nullptr);
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.columnCount(), 0);
}

TEST_F(QueryModelTest, RowCountOfAnEmptyAndALargeResult)
{
    db::executeNative(m_handle, QStringLiteral("CREATE TABLE KEVRA__NUMERO (N NUMBER, TEXTO VARCHAR2(20));"
                                               "INSERT INTO KEVRA__NUMERO WITH RECURSIVE c(n) AS "
                                               "(SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 50000) "
                                               "SELECT n, 'linha ' || n FROM c;"));
    m_model.setQuery(&m_query);
    abre(QStringLiteral("select n, texto from kevra.numero where n < 0"));
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.columnCount(), 2); // the fields, without rows
    EXPECT_EQ(m_model.currentRow(), -1);
    EXPECT_EQ(m_model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("TEXTO"));

    abre(QStringLiteral("select n, texto from kevra.numero order by n"));
    ASSERT_EQ(m_model.rowCount(), 50000);
    EXPECT_EQ(cell(49999, 0).toString(), QStringLiteral("50000"));
    EXPECT_EQ(cell(49999, 1).toString(), QStringLiteral("linha 50000"));
    EXPECT_FALSE(cell(50000, 0).isValid());
}

} // namespace

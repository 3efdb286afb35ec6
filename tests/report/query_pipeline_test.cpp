#include "pdftext.h"
#include "report_fixture.h"

#include "db/catalog.h"
#include "db/database.h"
#include "db/query.h"
#include "db/session.h"
#include "report/querypipeline.h"
#include "report/reportrun.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// A report over queries of the data-access layer, the way the inventory
// summary uses them: the line query walks the report, and the box query is
// reopened for each product in the group footer's event.
class QueryPipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApplication();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("host.db"));
        db::createDatabaseFile(path, QStringLiteral("TESTE"), QStringLiteral("senha"), db::HashCost::Minimal);
        database.setDatabaseName(QStringLiteral("Report_Base"));
        database.setParams({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=teste"),
                            QStringLiteral("PASSWORD=senha")});
        database.open();
        db::executeNative(database.handle(), QStringLiteral(R"(
            CREATE TABLE LINHA (ID NUMBER, DESCRICAO VARCHAR2(40), PESO NUMBER, DATA DATE);
            CREATE TABLE CAIXA (ID NUMBER, NUMERO NUMBER, PESO NUMBER);
            INSERT INTO LINHA VALUES (1, 'Picanha', 1234.5, 45000.5), (2, 'Alcatra', NULL, NULL), (2, 'Alcatra bis', -3, 45001);
            INSERT INTO CAIXA VALUES (1, 501, 10), (1, 502, 11.25), (2, 601, 7);
        )"));
        lines.setDatabaseName(QStringLiteral("Report_Base"));
        lines.sql().setText(QStringLiteral("select * from LINHA order by ID, DESCRICAO"));
        boxes.setDatabaseName(QStringLiteral("Report_Base"));
        boxes.sql().setText(QStringLiteral("select * from CAIXA where ID = :ID order by NUMERO"));
        boxes.paramByName(QStringLiteral("ID")).setAsFloat(-1);
    }

    QTemporaryDir dir;
    db::TDatabase database;
    db::TQuery lines;
    db::TQuery boxes;
};

TEST_F(QueryPipelineTest, WalksTheQueryAndReopensTheBoxesPerGroup)
{
    QueryPipeline linePipe(QStringLiteral("PipelineLinhas"), &lines);
    QueryPipeline boxPipe(QStringLiteral("PipelineCaixas"), &boxes);
    lines.open();
    lines.last(); // the report walks from the first record anyway
    boxes.open();

    Report r;
    r.setDataPipeline(&linePipe);
    const Font font {QStringLiteral("Arial"), 8};
    Band *detail = r.detail();
    detail->setHeight(5);
    detail->addField(QStringLiteral("d"), QStringLiteral("DESCRICAO"), 0, 0, 40, font);
    detail->addField(QStringLiteral("p"), QStringLiteral("PESO"), 40, 0, 30, font, Align::Right,
                     QStringLiteral("#,0.00;-#,0.00"));
    detail->addField(QStringLiteral("dt"), QStringLiteral("DATA"), 80, 0, 30, font, Align::Left,
                     QStringLiteral("dd/mm/yyyy hh:mm"));
    Group *group = r.addGroup(QStringLiteral("g"), QStringLiteral("ID"));
    Band *footer = group->footer();
    footer->setHeight(4);
    footer->setDynamicHeight(true);
    SubReport *sub = footer->addSubReport(QStringLiteral("sub"), 0, 0, kFullWidth, 4);
    sub->report().setDataPipeline(&boxPipe);
    sub->report().setColumns(6, 30);
    sub->report().detail()->setHeight(4);
    sub->report().detail()->addField(QStringLiteral("n"), QStringLiteral("NUMERO"), 0, 0, 20, font);
    QStringList footerSawDescription;
    footer->beforePrint = [&](Band &) {
        footerSawDescription << lines.fieldByName(QStringLiteral("DESCRICAO")).asString();
        boxes.close();
        boxes.paramByName(QStringLiteral("ID")).setAsFloat(lines.fieldByName(QStringLiteral("ID")).asFloat());
        boxes.open();
    };
    r.summary()->setHeight(5);
    r.summary()->addSum(QStringLiteral("s"), QStringLiteral("PESO"), 40, 0, 30, font, Align::Right,
                        QStringLiteral("#,0.00;-#,0.00"));

    const QString file = dir.filePath(QStringLiteral("q.pdf"));
    r.setDeviceType(QStringLiteral("PDF"));
    r.setTextFileName(file);
    r.print();

    // The footer runs on the last line of its group.
    EXPECT_EQ(footerSawDescription, QStringList({QStringLiteral("Picanha"), QStringLiteral("Alcatra bis")}));
    const PdfText pdf = PdfText::read(file);
    ASSERT_EQ(pdf.pageCount, 1);
    EXPECT_EQ(pdf.find(QStringLiteral("1.234,50")).size(), 1u);
    EXPECT_EQ(pdf.find(QStringLiteral("-3,00")).size(), 1u);
    EXPECT_EQ(pdf.find(QStringLiteral("1.231,50")).size(), 1u); // the NULL adds nothing
    EXPECT_EQ(pdf.find(QStringLiteral("12:00")).size(), 1u);
    const PdfWord b501 = pdf.one(QStringLiteral("501"));
    const PdfWord b502 = pdf.one(QStringLiteral("502"));
    const PdfWord b601 = pdf.one(QStringLiteral("601"));
    EXPECT_NEAR(b502.xMin - b501.xMin, 30, kTolerance);
    EXPECT_NEAR(b501.yMin, b502.yMin, 0.01);
    EXPECT_GT(b601.yMin, pdf.one(QStringLiteral("bis")).yMin);
    EXPECT_NEAR(b601.xMin, b501.xMin, kTolerance);
}

TEST_F(QueryPipelineTest, DeclaredFieldsLimitWhatTheReportSees)
{
    QueryPipeline pipe(QStringLiteral("PipelineLinhas"), &lines);
    pipe.open(); // opens the closed query
    EXPECT_TRUE(lines.active());
    EXPECT_EQ(pipe.recordCount(), 3);
    pipe.setRecNo(3);
    EXPECT_EQ(pipe.value(QStringLiteral("descricao")).toString(), QStringLiteral("Alcatra bis"));
    pipe.declareField(QStringLiteral("PESO"));
    EXPECT_DOUBLE_EQ(pipe.value(QStringLiteral("PESO")).toDouble(), -3);
    EXPECT_THROW(pipe.value(QStringLiteral("DESCRICAO")), core::Exception);
    EXPECT_FALSE(pipe.hasField(QStringLiteral("DESCRICAO")));
    EXPECT_THROW(pipe.value(QStringLiteral("NADA")), core::Exception);
}

} // namespace

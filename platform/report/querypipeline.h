#pragma once

#include "report/pipeline.h"

#include <QPointer>

namespace db {
class TQuery;
}

namespace report {

// A pipeline over a query of the data-access layer. The report walks the
// query's rows (all of them are fetched on open); a closed query is opened.
class QueryPipeline : public Pipeline
{
public:
    explicit QueryPipeline(const QString &name = QString(), db::TQuery *query = nullptr);

    db::TQuery *query() const { return m_query; }
    void setQuery(db::TQuery *query) { m_query = query; }

    void open() override;
    bool isActive() const override;
    int recordCount() const override;
    int recNo() const override;
    void setRecNo(int recNo) override;

protected:
    int fieldIndex(const QString &fieldName) const override;
    bool fieldIsAt(int index, const QString &fieldName) const override;
    QVariant fieldValue(int index) const override;

private:
    db::TQuery &checkedQuery() const;
    QPointer<db::TQuery> m_query;
};

} // namespace report

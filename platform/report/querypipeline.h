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
    ~QueryPipeline() override;

    db::TQuery *query() const { return m_query; }
    void setQuery(db::TQuery *query);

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
    // The query's fields change only when it opens or closes.
    QMetaObject::Connection m_opened;
    QMetaObject::Connection m_closed;
};

} // namespace report

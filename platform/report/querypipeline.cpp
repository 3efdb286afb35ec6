/*
 * Feeds a report from a db::TQuery by passing record and field requests on to it. The query is not
 * owned: m_query turns null when it is destroyed, after which the pipeline counts as inactive with
 * no records, while open() and setRecNo() raise an exception. The query's opened and closed
 * signals end the base class's trust in remembered field positions.
 */
#include "report/querypipeline.h"

#include "core/errors.h"
#include "db/query.h"

namespace report {

QueryPipeline::QueryPipeline(const QString &name, db::TQuery *query)
    : Pipeline(name)
{
    setQuery(query);
}

QueryPipeline::~QueryPipeline()
{
    // The lambdas capture this without a receiver object, so Qt would not end these connections
    // along with the pipeline.
    QObject::disconnect(m_opened);
    QObject::disconnect(m_closed);
}

void QueryPipeline::setQuery(db::TQuery *query)
{
    QObject::disconnect(m_opened);
    QObject::disconnect(m_closed);
    m_query = query;
    if (query) {
        m_opened = QObject::connect(query, &db::TQuery::opened, [this] { fieldsChanged(); });
        m_closed = QObject::connect(query, &db::TQuery::closed, [this] { fieldsChanged(); });
    }
    // This also ends trust in positions found in the previous query, so they are checked by name
    // against the new one.
    setAnnouncesFieldChanges(query != nullptr);
}

db::TQuery &QueryPipeline::checkedQuery() const
{
    if (!m_query)
        throw core::Exception(QStringLiteral("O pipeline '%1' não tem conjunto de dados").arg(name()));
    return *m_query;
}

void QueryPipeline::open()
{
    db::TQuery &query = checkedQuery();
    if (!query.active())
        query.open();
}

bool QueryPipeline::isActive() const
{
    return m_query && m_query->active();
}

int QueryPipeline::recordCount() const
{
    return isActive() ? m_query->recordCount() : 0;
}

int QueryPipeline::recNo() const
{
    return isActive() ? m_query->recNo() : 0;
}

void QueryPipeline::setRecNo(int recNo)
{
    db::TQuery &query = checkedQuery();
    if (query.active() && query.recordCount() > 0 && query.recNo() != recNo)
        query.setRecNo(recNo);
}

int QueryPipeline::fieldIndex(const QString &fieldName) const
{
    if (!m_query)
        return -1;
    if (db::TField *field = m_query->findField(fieldName))
        return field->index();
    return -1;
}

bool QueryPipeline::fieldIsAt(int index, const QString &fieldName) const
{
    if (!m_query || index >= m_query->fieldCount())
        return false;
    const QString name = m_query->field(index).fieldName();
    return name == fieldName || name.compare(fieldName, Qt::CaseInsensitive) == 0;
}

QVariant QueryPipeline::fieldValue(int index) const
{
    // m_query is not tested here: value() comes this far only after isActive() held and the name
    // resolved.
    return m_query->field(index).value();
}

} // namespace report

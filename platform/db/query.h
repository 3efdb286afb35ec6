#pragma once

#include "core/datetime.h"
#include "db/export.h"
#include "db/gateway.h"
#include "db/rows.h"
#include "db/session.h"
#include "db/types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db {

class TDatabase;
class TQuery;

// The statement of a query as a list of text items. The text sent to the
// server is the items joined with CR LF.
class KEVRA_DB_EXPORT SqlLines
{
public:
    void add(const QString &line);
    void clear();
    void insert(int index, const QString &line);
    void removeAt(int index);
    void set(int index, const QString &line);
    QString at(int index) const { return m_lines.at(index); }
    int count() const { return int(m_lines.size()); }
    const QStringList &lines() const { return m_lines; }
    void setLines(const QStringList &lines);
    QString text() const;
    // Splits text at line breaks (CR LF, LF or CR) into items.
    void setText(const QString &text);

private:
    friend class TQuery;
    void changed();
    QStringList m_lines;
    std::function<void()> m_onChange;
};

// A named parameter of a query.
class KEVRA_DB_EXPORT TParam
{
public:
    explicit TParam(const QString &name = QString())
        : m_name(name)
    {
    }

    QString name() const { return m_name; }
    FieldType dataType() const { return m_type; }
    void setDataType(FieldType type) { m_type = type; }

    void setAsFloat(double value);
    void setAsInteger(int value) { setAsFloat(value); }
    void setAsString(const QString &value);
    void setAsDateTime(core::DateTime value);
    // double, int, QString, QDateTime or invalid (NULL).
    void setValue(const QVariant &value);
    void clear();

    // NULL: invalid; Float: double; String: QString; DateTime: QDateTime.
    QVariant value() const;
    bool isNull() const { return !m_value.isValid(); }
    double asFloat() const;
    QString asString() const;

private:
    friend class TQuery;
    QString m_name;
    FieldType m_type = FieldType::Unknown;
    QVariant m_value; // DateTime kept as double days
};

// A column of an open query, reading the current record.
class KEVRA_DB_EXPORT TField
{
public:
    TField(TQuery &query, int index, const QString &name, FieldType type);

    QString fieldName() const { return m_name; }
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    FieldType dataType() const { return m_type; }
    int index() const { return m_index; }
    TQuery &dataSet() const { return m_query; }

    bool isNull() const;
    // NULL: invalid; Float: double; String: QString; DateTime: QDateTime.
    QVariant value() const;
    // Text as the classic engine gives it: numbers through core::floatToStr,
    // dates as short date plus time when not midnight, NULL as empty.
    QString asString() const;
    QString displayText() const { return asString(); }
    // NULL gives 0; text is converted (core::ConversionError when it is no number).
    double asFloat() const;
    int asInteger() const;
    core::DateTime asDateTime() const;

    // Only while the query is in edit state (cached updates).
    void setValue(const QVariant &value);
    void setAsString(const QString &value);
    void setAsFloat(double value);
    void setAsInteger(int value) { setAsFloat(value); }
    void setAsDateTime(core::DateTime value);
    void clear();

private:
    TQuery &m_query;
    int m_index;
    QString m_name;
    QString m_displayLabel;
    FieldType m_type;
};

// The query component: a statement, its parameters, and the whole result
// fetched on open.
class KEVRA_DB_EXPORT TQuery : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive,
                       Browse,
                       Edit };

    explicit TQuery(QObject *parent = nullptr, Session &session = Session::defaultSession());
    ~TQuery() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &alias);
    // The connection component the alias resolves to (nullptr when none).
    TDatabase *database() const;

    // Any change closes the query and re-reads the parameters.
    SqlLines &sql() { return m_sql; }
    const SqlLines &sql() const { return m_sql; }

    TParam &paramByName(const QString &name);
    TParam *findParam(const QString &name);
    const std::vector<TParam> &params() const { return m_params; }
    TParam &param(int index) { return m_params.at(size_t(index)); }
    int paramCount() const { return int(m_params.size()); }

    // Runs a statement that returns rows and fetches them all.
    void open();
    // Sends the statement with the parameters as they are now to the server
    // to run while the caller goes on; the next open() with the same
    // parameters takes its rows (see db::prefetch). Not counted in
    // statementsRun until then.
    void prefetch();
    // Opens on rows a caller has already read, with these columns, as if the
    // statement had given them (the statement does not run). For results
    // that one statement over many parameters fetched at once.
    void openWith(const std::vector<ResultColumn> &columns, Rows rows);
    void close();
    // Runs a statement that returns no rows.
    void execSQL();
    bool active() const { return m_state != State::Inactive; }
    void setActive(bool active);
    State state() const { return m_state; }
    bool isEmpty() const { return m_rows.empty(); }
    // Rows changed by the last execSQL.
    int rowsAffected() const { return m_rowsAffected; }
    // Statements the queries of this process have sent (open and execSQL;
    // not openWith), for tests and benchmarks that count round trips.
    static quint64 statementsRun();

    int fieldCount() const { return int(m_fields.size()); }
    TField &field(int index);
    TField &fieldByName(const QString &name);
    TField *findField(const QString &name);
    QStringList fieldNames() const;

    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recordCount() const { return int(m_rows.size()); }
    // 1-based; 0 when empty.
    int recNo() const { return m_rows.empty() ? 0 : m_current + 1; }
    void setRecNo(int recNo);

    // Cached updates: edits change the local copy only, never the database.
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on);
    void edit();
    void post();
    void cancel();
    bool updatesPending() const { return m_updatesPending; }
    // Puts back the rows as fetched.
    void cancelUpdates();

    // Grid access: value of a cell, converted as TField::value does.
    QVariant valueAt(int row, int column) const;
    Rows::Row row(int index) const { return m_rows.at(size_t(index)); }

Q_SIGNALS:
    void opened();
    void closed();
    void scrolled();
    void recordChanged();

private:
    friend class TField;
    friend class TDatabase;
    void sqlChanged();
    void fill(TDatabase &db, const std::vector<ResultColumn> &columns, Rows rows);
    void checkActive() const;
    TDatabase &connectedDatabase();
    QVariant rawValue(int column) const;
    void setRawValue(int column, const QVariant &value);
    void moveTo(int index, bool scrolledSignal = true);

    Session &m_session;
    QString m_databaseName;
    SqlLines m_sql;
    QString m_text; // m_sql.text(), kept while the lines are unchanged
    std::vector<TParam> m_params;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<FieldType> m_types;
    Rows m_rows;
    Rows m_originalRows;
    std::vector<QVariant> m_editBuffer;
    TDatabase *m_openOn = nullptr;
    State m_state = State::Inactive;
    int m_current = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_cachedUpdates = false;
    bool m_updatesPending = false;
    int m_rowsAffected = 0;
};

} // namespace db

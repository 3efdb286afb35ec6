#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace report {

// Rows a report walks. Values follow the data-access convention: invalid
// QVariant for NULL, double for numbers, QString for text, QDateTime for
// dates. Records are numbered from 1.
//
// Fields come from the data set, or, when fields are declared, only the
// declared ones are visible (names without regard to case).
class Pipeline
{
public:
    explicit Pipeline(const QString &name = QString());
    virtual ~Pipeline();
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    void declareField(const QString &fieldName);
    void clearDeclaredFields()
    {
        m_declared.clear();
        m_resolved.clear();
    }
    const QStringList &declaredFields() const { return m_declared; }

    // Makes the data available (opens the data set when closed).
    virtual void open() = 0;
    virtual bool isActive() const = 0;
    virtual int recordCount() const = 0;
    virtual int recNo() const = 0;
    // Positions on a record, 1 .. recordCount().
    virtual void setRecNo(int recNo) = 0;

    // The current record's value; raises core::Exception for an unknown field.
    QVariant value(const QString &fieldName) const;
    bool hasField(const QString &fieldName) const;

protected:
    // Index of the field in the data set, or -1.
    virtual int fieldIndex(const QString &fieldName) const = 0;
    // Whether the field at the index (still) has this name.
    virtual bool fieldIsAt(int index, const QString &fieldName) const = 0;
    virtual QVariant fieldValue(int index) const = 0;

    // For data sets that tell when their fields may have changed (on open
    // and close): where a field was found is then trusted without asking
    // fieldIsAt() again until fieldsChanged() is called.
    void setAnnouncesFieldChanges(bool on)
    {
        m_announcesFieldChanges = on;
        fieldsChanged();
    }
    void fieldsChanged()
    {
        for (Resolved &r : m_resolved)
            r.trusted = false;
    }

private:
    int resolve(const QString &fieldName) const;

    // Where the fields asked for were found last: elements ask for the same
    // few names on every record; a position is checked before it is used,
    // since the data set may have been reopened.
    struct Resolved
    {
        QString name;
        int index = -1;
        bool trusted = false; // found since the data set last announced a change
    };

    QString m_name;
    bool m_announcesFieldChanges = false;
    QStringList m_declared;
    mutable std::vector<Resolved> m_resolved;
};

// A pipeline over rows held in memory.
class TablePipeline : public Pipeline
{
public:
    explicit TablePipeline(const QString &name = QString(), const QStringList &columns = {});

    void setColumns(const QStringList &columns);
    const QStringList &columns() const { return m_columns; }
    void addRow(const std::vector<QVariant> &row);
    void clearRows();
    void reserve(int rows) { m_rows.reserve(size_t(rows)); }

    void open() override { m_active = true; }
    void close() { m_active = false; }
    bool isActive() const override { return m_active; }
    int recordCount() const override { return int(m_rows.size()); }
    int recNo() const override { return m_rows.empty() ? 0 : m_current + 1; }
    void setRecNo(int recNo) override;

protected:
    int fieldIndex(const QString &fieldName) const override;
    bool fieldIsAt(int index, const QString &fieldName) const override;
    QVariant fieldValue(int index) const override;

private:
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    int m_current = 0;
    bool m_active = true;
};

} // namespace report

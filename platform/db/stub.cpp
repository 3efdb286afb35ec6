#include "db/catalog.h"
#include "db/database.h"
#include "db/errors.h"
#include "db/gateway.h"
#include "db/handle_api.h"
#include "db/query.h"

namespace db {
[[noreturn]] static void notYet() { throw DatabaseError(0, QStringLiteral("not implemented")); }
struct Session::Private {};
Session::Session(const QString &) {}
Session::~Session() = default;
Session &Session::defaultSession() { static Session s(QStringLiteral("Default")); return s; }
QString Session::name() const { return {}; }
Handle Session::openHandle(const QString &, const QStringList &) { notYet(); }
void Session::closeHandle(Handle) {}
bool Session::ownsHandle(Handle) const { return false; }
QList<TDatabase *> Session::databases() const { return {}; }
void Session::registerDatabase(TDatabase *) {}
void Session::unregisterDatabase(TDatabase *) {}
Session *sessionOf(Handle) { return nullptr; }
void installCatalog(Handle) { notYet(); }
void createDatabaseFile(const QString &, const QString &, const QString &, HashCost) { notYet(); }
void installCatalogFile(const QString &, const QString &, const QString &, HashCost) { notYet(); }
void createUser(Handle, const QString &, const QString &, HashCost) { notYet(); }
void createRole(Handle, const QString &, const QString &, HashCost) { notYet(); }
void setServerClockOffset(Handle, double) { notYet(); }
double serverClock(Handle) { notYet(); }
void createRoutine(Handle, const QString &, const QString &, const QStringList &, const QString &) { notYet(); }
void executeNative(Handle, const QString &) { notYet(); }
QString userOf(Handle) { return {}; }
QStringList enabledRoles(Handle) { return {}; }
ResultSet execute(Handle, const QString &, const std::vector<BindValue> &) { notYet(); }
QStringList parameterNames(const QString &) { return {}; }
QString translate(Handle, const QString &) { notYet(); }
TDatabase::TDatabase(QObject *parent, Session &s) : QObject(parent), m_session(s) {}
TDatabase::~TDatabase() = default;
void TDatabase::setDatabaseName(const QString &a) { m_databaseName = a; }
TDatabase *TDatabase::find(const QString &, Session &) { return nullptr; }
void TDatabase::setParams(const QStringList &p) { m_params = p; }
QString TDatabase::paramValue(const QString &) const { return {}; }
void TDatabase::open() { notYet(); }
void TDatabase::close() {}
void TDatabase::setHandle(Handle) {}
void TDatabase::closeDataSets() {}
void TDatabase::attachDataSet(TQuery *) {}
void TDatabase::detachDataSet(TQuery *) {}
void TDatabase::handleClosing(Handle) {}
void SqlLines::add(const QString &) {}
void SqlLines::clear() {}
void SqlLines::insert(int, const QString &) {}
void SqlLines::removeAt(int) {}
void SqlLines::set(int, const QString &) {}
void SqlLines::setLines(const QStringList &) {}
QString SqlLines::text() const { return {}; }
void SqlLines::setText(const QString &) {}
void SqlLines::changed() {}
void TParam::setAsFloat(double) {}
void TParam::setAsString(const QString &) {}
void TParam::setAsDateTime(core::DateTime) {}
void TParam::setValue(const QVariant &) {}
void TParam::clear() {}
QVariant TParam::value() const { return {}; }
double TParam::asFloat() const { return 0; }
QString TParam::asString() const { return {}; }
TField::TField(TQuery &q, int i, const QString &n, FieldType t) : m_query(q), m_index(i), m_name(n), m_type(t) {}
bool TField::isNull() const { return true; }
QVariant TField::value() const { return {}; }
QString TField::asString() const { return {}; }
double TField::asFloat() const { return 0; }
int TField::asInteger() const { return 0; }
core::DateTime TField::asDateTime() const { return 0; }
void TField::setValue(const QVariant &) {}
void TField::setAsString(const QString &) {}
void TField::setAsFloat(double) {}
void TField::setAsDateTime(core::DateTime) {}
void TField::clear() {}
TQuery::TQuery(QObject *parent, Session &s) : QObject(parent), m_session(s) {}
TQuery::~TQuery() = default;
void TQuery::setDatabaseName(const QString &a) { m_databaseName = a; }
TDatabase *TQuery::database() const { return nullptr; }
TParam &TQuery::paramByName(const QString &) { notYet(); }
TParam *TQuery::findParam(const QString &) { return nullptr; }
void TQuery::open() { notYet(); }
void TQuery::close() {}
void TQuery::execSQL() { notYet(); }
void TQuery::setActive(bool) {}
TField &TQuery::field(int) { notYet(); }
TField &TQuery::fieldByName(const QString &) { notYet(); }
TField *TQuery::findField(const QString &) { return nullptr; }
QStringList TQuery::fieldNames() const { return {}; }
void TQuery::first() {}
void TQuery::next() {}
void TQuery::prior() {}
void TQuery::last() {}
void TQuery::setRecNo(int) {}
void TQuery::setCachedUpdates(bool c) { m_cachedUpdates = c; }
void TQuery::edit() {}
void TQuery::post() {}
void TQuery::cancel() {}
void TQuery::cancelUpdates() {}
QVariant TQuery::valueAt(int, int) const { return {}; }
} // namespace db
extern "C" kevra_db_handle *kevra_db_open(const char *, const char *, char *, size_t) { return nullptr; }
extern "C" void kevra_db_close(kevra_db_handle *) {}

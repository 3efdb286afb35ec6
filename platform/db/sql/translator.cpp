// A statement's road through the translator: the backend gives the catalog
// and the generator of its dialect, the parser builds the syntax tree with
// its names resolved and its binds numbered, the rewrite rules change it,
// and the generator writes it into the translation the backend runs.

#include "db/backend_p.h"
#include "db/errors.h"
#include "db/sql/bind_slots.h"
#include "db/sql/parser.h"
#include "db/sql/rewrite.h"
#ifdef KEVRA_GATEWAY_TRACE
#include "db/sql/translation_trace_p.h"
#endif

namespace db::sql {

namespace {

std::shared_ptr<Translation> translate(kevra_db_handle &h, const QString &text)
{
    const std::unique_ptr<CatalogReader> catalog = h.backend->catalog(h);
    const std::unique_ptr<Generator> generator = h.backend->generator(h);
    auto tr = std::make_shared<Translation>();
    BindSlots parameters(tr->bindSlots_, generator->clockIsBound());
    generator->numberSlots = &parameters;
    ParsedStatement parsed = Parser(*catalog, generator->functions(), parameters, text).parse();
    rewrite(parsed, *catalog, RewriteOptions {generator->constantColumnsRight()});
    if (parsed.query) {
        tr->kind = Translation::Query;
        tr->text = writeQuery(*generator, *parsed.query);
        tr->columnNames = parsed.query->names;
        tr->columnTypes = parsed.query->types;
    } else {
        writeStatement(*generator, parsed.statement, *tr);
    }
    return tr;
}

} // namespace

std::shared_ptr<Translation> translateStatement(kevra_db_handle &h, const QString &text)
{
#ifdef KEVRA_GATEWAY_TRACE
    try {
        std::shared_ptr<Translation> tr = translate(h, text);
        traceTranslation(h, text, *tr);
        return tr;
    } catch (const DatabaseError &e) {
        traceTranslationError(h, text, e);
        throw;
    }
#else
    return translate(h, text);
#endif
}

} // namespace db::sql

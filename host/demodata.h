#pragma once

#include <QtGlobal>

namespace host {

class HostDataWriter;
class PgConnection;
class SqliteFile;

// Loads the demo plant into an empty host database: two companies, six
// warehouses, 36 cuts, and six inventories (1 and 2 finished, 3 started,
// 4 pending, 5 finished without stock base date, 6 cancelled) with their
// boxes and label reads. The same data on every run, whatever the writer.
void loadDemoData(HostDataWriter &writer);
// The same in one transaction of a file or of a server's database.
void loadDemoData(SqliteFile &file);
void loadDemoData(PgConnection &server);

struct SyntheticInventory
{
    int inventario = 0;
    int products = 0;
    int reads = 0;
    qint64 boxes = 0;
};

// Loads into an empty host database one finished inventory of the given
// number of products with the given number of label reads, spread evenly
// over the products (mostly 'M' reads inside the cut-off, some 'A' reads,
// some labels after the cut-off, some boxes of another product), and
// boxes in stock that were not read. Deterministic. Throws before writing
// anything for counts out of range.
SyntheticInventory generateSyntheticInventory(HostDataWriter &writer, int products, int reads);
// The same in one transaction of a file or of a server's database.
SyntheticInventory generateSyntheticInventory(SqliteFile &file, int products, int reads);
SyntheticInventory generateSyntheticInventory(PgConnection &server, int products, int reads);

} // namespace host

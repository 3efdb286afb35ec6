/*
 * Fills a host database with invented companies, products, inventories, boxes and reads, either as
 * a small hand-arranged demo set or as one synthetic inventory of a chosen size. The overloads for
 * a file or a server open a transaction and pass a writer to the overload that produces the rows.
 * The random choices come from fixed seeds, so the same call yields the same rows; the draws share
 * one running state, and adding, dropping or reordering one changes the data after it. Boxes are
 * placed around an inventory's cut-off and base date to produce the different cases.
 */
#include "demodata.h"

#include "hostdata.h"
#include "pgconnection.h"
#include "sqlitefile.h"

#include "core/errors.h"

#include <QHash>

#include <cmath>
#include <cstdint>
#include <vector>

namespace host {

namespace {

// Moments are counted in days, with the time of day as the fraction, so these two turn seconds and
// hours into day fractions.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kHour = 1.0 / 24.0;

// Fixed pseudo-random sequence (splitmix64), the same on every platform.
class Sequence
{
public:
    explicit Sequence(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        // The state moves by a fixed step and wraps at 64 bits; the lines below only mix a copy,
        // so the next state does not depend on the mixed result.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included.
    int between(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    // Keeps the upper 53 bits, as many as a double holds exactly, and gives a value from 0 up to
    // but not including 1.
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    // Draws from 1 to 100, so 0 percent is never true and 100 is always true. A number is used up
    // in both cases.
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::uint64_t m_state;
};

// A moment in whole seconds, as the host stores them.
core::DateTime wholeSeconds(core::DateTime value)
{
    // Rounds to the nearest second: a day fraction of 0.99998 is 86398.27 seconds and becomes
    // 23:59:58.
    return std::round(value * 86400.0) / 86400.0;
}

core::DateTime truncDay(core::DateTime value)
{
    // Drops the time of day: 18:00, a fraction of .75, goes back to midnight of the same day.
    return std::floor(value);
}

std::optional<double> boxWeight(Sequence &random, const std::optional<double> &average)
{
    // A product without an average gives boxes without weight, and no number is drawn for it.
    if (!average)
        return std::nullopt;
    // Varies the average by up to 15 percent either way and rounds to two decimals: an average of
    // 20.0 gives 17.00 to 23.00.
    return std::round(*average * (0.85 + 0.3 * random.unit()) * 100.0) / 100.0;
}

// One row of the product tables below. The texts are UTF-8 literals and are converted with
// fromUtf8. The position of a row matters: addCuts numbers products in table order and
// loadDemoData picks some of them by offset.
struct Cut
{
    const char *codigo;
    const char *descricao;
    double pesoMedio; // 0: boxes without weight
};

// Cuts by family; the warehouse each family is kept in.
const Cut kBovinosResfriados[] = {
    {"11001", "PICANHA BOVINA RESFRIADA", 18.5},
    {"11002", "CONTRAFILÉ BOVINO RESFRIADO", 24.0},
    {"11003", "ALCATRA BOVINA RESFRIADA", 22.0},
    {"11004", "MAMINHA BOVINA RESFRIADA", 16.0},
    {"11005", "FRALDINHA BOVINA RESFRIADA", 15.5},
    {"11006", "FILÉ MIGNON BOVINO RESFRIADO", 14.0},
    {"11007", "COXÃO MOLE BOVINO RESFRIADO", 26.0},
    {"11008", "COXÃO DURO BOVINO RESFRIADO", 25.0},
    {"11009", "PATINHO BOVINO RESFRIADO", 23.5},
    {"11010", "LAGARTO BOVINO RESFRIADO", 20.0},
    {"11011", "CUPIM BOVINO RESFRIADO", 17.0},
    {"11012", "ACÉM BOVINO RESFRIADO", 27.0},
    {"11013", "COSTELA BOVINA RESFRIADA", 28.0},
    {"11014", "MÚSCULO BOVINO RESFRIADO", 21.0},
};
// Inventory 6 takes the third row by its offset, so a row inserted above it would change which
// product is counted there.
const Cut kCongelados[] = {
    {"12001", "PICANHA BOVINA CONGELADA", 19.0},
    {"12002", "CONTRAFILÉ BOVINO CONGELADO", 24.5},
    {"12003", "COSTELA BOVINA CONGELADA", 28.5},
    {"12004", "ACÉM BOVINO CONGELADO", 27.5},
    {"12005", "PALETA BOVINA CONGELADA", 26.0},
    {"12006", "CARNE MOÍDA BOVINA CONGELADA", 20.0},
    {"12007", "COSTELA SUINA CONGELADA", 22.0},
    {"12008", "LOMBO SUINO CONGELADO", 18.0},
    {"12009", "PERNIL SUINO CONGELADO", 24.0},
};
const Cut kSuinos[] = {
    {"13001", "LOMBO SUINO RESFRIADO", 17.5},
    {"13002", "PERNIL SUINO RESFRIADO", 23.0},
    {"13003", "PALETA SUINA RESFRIADA", 21.5},
    {"13004", "COSTELA SUINA RESFRIADA", 20.5},
    {"13005", "BARRIGA SUINA RESFRIADA", 19.0},
    {"13006", "FILÉ MIGNON SUINO RESFRIADO", 12.0},
    {"13007", "TOUCINHO SUINO RESFRIADO", 25.0},
};
// The last row has no average weight, which gives the demo a product whose boxes are stored
// without one.
const Cut kMiudos[] = {
    {"14001", "FÍGADO BOVINO CONGELADO", 20.0},
    {"14002", "CORAÇÃO BOVINO CONGELADO", 18.0},
    {"14003", "LÍNGUA BOVINA CONGELADA", 16.0},
    {"14004", "RABO BOVINO CONGELADO", 15.0},
    {"14005", "BUCHO BOVINO CONGELADO", 22.0},
    {"14006", "MOCOTÓ BOVINO CONGELADO", 0.0},
};

// Builds the boxes and reads of the demo inventories with running ids.
class DemoBuilder
{
public:
    // The builder keeps a reference to the writer, which must outlive it. The seed is fixed so
    // that each load repeats the same boxes and reads.
    explicit DemoBuilder(HostDataWriter &writer)
        : m_writer(writer)
        , m_random(20260131)
    {
    }

    // Writes the cuts under consecutive ids and returns the first, so a caller reaches row n of
    // the table as first + n. In loadDemoData the four tables start at 1, 15, 24 and 31.
    int addCuts(const Cut *cuts, int count)
    {
        const int first = m_nextProduct;
        for (int i = 0; i < count; ++i) {
            Produto p;
            p.sequencial = m_nextProduct++;
            p.codigo = QString::fromUtf8(cuts[i].codigo);
            p.descricao = QString::fromUtf8(cuts[i].descricao);
            if (cuts[i].pesoMedio > 0)
                p.pesoMedioCaixa = cuts[i].pesoMedio;
            // The vector is indexed by product id, and ids start at 1, so slot 0 stays empty.
            m_weights.resize(size_t(p.sequencial + 1));
            m_weights[size_t(p.sequencial)] = p.pesoMedioCaixa;
            m_writer.add(p);
        }
        return first;
    }

    // Boxes in stock at the base date of the inventory, most of them read;
    // some left after the base date (read 'A'), some left before it, some
    // labelled after the cut-off, a few never found. Every box of the
    // inventory leaves stock after it, so that a later inventory of the
    // same warehouse starts from its own boxes.
    void fillInventory(const Inventario &inv, const std::vector<int> &products, int readPercent)
    {
        // With a base date the cut-off is the end of that day, whatever its hour: a base of 31
        // January 18:00 gives 23:59:58. Without one it is the end of the day before the count
        // ends, so fimContagem must then be set: a count ending on 15 March gives 14 March
        // 23:59:59.
        const core::DateTime cutOff = inv.baseEstoque ? truncDay(*inv.baseEstoque) + 0.99998
                                                      : truncDay(*inv.fimContagem) + 0.99999 - 1;
        // Exits are placed around the base moment itself, not the end of its day; only without a
        // base date do the two coincide.
        const core::DateTime reference = inv.baseEstoque ? *inv.baseEstoque : cutOff;
        // A missing start or end is replaced by an assumed one, because the write-off below needs
        // an end even for an inventory not yet counted.
        const core::DateTime countStart = inv.inicioContagem.value_or(cutOff + 8 * kHour);
        const core::DateTime countEnd = inv.fimContagem.value_or(countStart + 10 * kHour);
        // Three days after the count's last day, at 10:00: a count ending on 1 February is written
        // off on 4 February.
        const core::DateTime writeOff = truncDay(countEnd) + 3 + 10 * kHour;
        const bool counting = inv.inicioContagem.has_value();

        for (int product : products) {
            const qint64 ip = m_nextInventarioProduto++;
            m_writer.addInventarioProduto(ip, inv.id, product);
            // A later inventory with the same product replaces this entry, so inventarioProdutoOf
            // must be asked before that inventory is filled.
            m_lastInventarioProduto[product] = ip;
            // The percentage decides for the product as a whole; single boxes can still be missed
            // further down. Without a count start nothing is read, whatever the percentage.
            const bool readThisProduct = counting && m_random.chance(readPercent);

            const int inStock = m_random.between(4, 11);
            for (int b = 0; b < inStock; ++b) {
                Caixa box = newBox(product, inv.almoxarifado);
                // Labelled between one hour and 24 days before the cut-off, so the box always
                // falls on the near side of it.
                box.etiqueta = wholeSeconds(cutOff - m_random.between(3600, 24 * 86400) * kSecond);
                const bool leftAfterBase = m_random.chance(15);
                // The exit lies 30 minutes to 12 hours after the reference: for a base at 18:00,
                // from 18:30 to 06:00 the next morning.
                if (leftAfterBase)
                    box.saida = wholeSeconds(reference + m_random.between(1800, 12 * 3600) * kSecond);
                else
                    box.saida = writeOff;
                m_writer.add(box);
                if (!readThisProduct || m_random.chance(8))
                    continue; // not found in the count
                addRead(ip, box.id, leftAfterBase ? "A" : "M", countStart, countEnd);
                // Keeps the first 'M' read of the product over all inventories; unlike the
                // inventory product above, it is not replaced later.
                if (!leftAfterBase && !m_firstReadBox.contains(product))
                    m_firstReadBox.insert(product, box.id);
            }
            // Shipped before the base date: neither in the balance nor read.
            if (m_random.chance(50)) {
                // The label is 10 to 20 days before the cut-off and the exit 2 to 5 days before
                // the reference, which is less than a day earlier than the cut-off. The label
                // therefore precedes the exit by at least four days.
                Caixa box = newBox(product, inv.almoxarifado);
                box.etiqueta = wholeSeconds(cutOff - m_random.between(10, 20) * 1.0);
                box.saida = wholeSeconds(reference - m_random.between(2, 5) * 1.0);
                m_writer.add(box);
            }
            // Labelled on the count day: read, but after the cut-off.
            if (readThisProduct && m_random.chance(25)) {
                Caixa box = newBox(product, inv.almoxarifado);
                // Two to six hours after the cut-off falls in the early morning of the next day,
                // before the count starts in the inventories loaded below.
                box.etiqueta = wholeSeconds(cutOff + m_random.between(2, 6) * kHour);
                box.saida = writeOff;
                m_writer.add(box);
                addRead(ip, box.id, "M", countStart, countEnd);
            }
        }
    }

    // A box of the product, in stock at the cut-off and read under
    // another inventory product.
    qint64 addStrayBox(int product, int almoxarifado, core::DateTime label, core::DateTime exit,
                       qint64 readUnder, const char *leitura, const Inventario &inv)
    {
        // The inventory must have both a count start and a count end, since the read is placed
        // between them.
        Caixa box = newBox(product, almoxarifado);
        box.etiqueta = label;
        box.saida = exit;
        // A product outside the master, or one without an average, would leave the box without
        // weight; the fixed value gives it one.
        if (size_t(product) >= m_weights.size() || !m_weights[size_t(product)])
            box.peso = 21.37;
        m_writer.add(box);
        addRead(readUnder, box.id, leitura, *inv.inicioContagem, *inv.fimContagem);
        return box.id;
    }

    void readAgain(qint64 inventarioProduto, qint64 box, const Inventario &inv)
    {
        // Adds a second read with its own id for an existing box and writes no new box. Both count
        // times must be set.
        addRead(inventarioProduto, box, "M", *inv.inicioContagem, *inv.fimContagem);
    }

    // Both lookups give 0 for a product they don't know, and since ids start at 1, no row written
    // here carries that id.
    qint64 inventarioProdutoOf(int product) const { return m_lastInventarioProduto.value(product); }
    qint64 firstReadBox(int product) const { return m_firstReadBox.value(product); }

private:
    // Leaves the label and exit dates to the caller, which must set them before the box is
    // written. The box number follows the id: box 1 becomes 2601000001.
    Caixa newBox(int product, int almoxarifado)
    {
        Caixa box;
        box.id = m_nextBox++;
        box.produto = product;
        box.almoxarifado = almoxarifado;
        box.numero = 2601000000LL + box.id;
        // Product 999 of the demo lies beyond the vector, and the test keeps it from being read
        // out of range.
        if (size_t(product) < m_weights.size())
            box.peso = boxWeight(m_random, m_weights[size_t(product)]);
        return box;
    }

    void addRead(qint64 inventarioProduto, qint64 box, const char *leitura, core::DateTime from, core::DateTime to)
    {
        Leitura read;
        read.id = m_nextRead++;
        read.inventarioProduto = inventarioProduto;
        read.caixa = box;
        read.leitura = QString::fromLatin1(leitura);
        // Spreads the reads evenly over the span from the count's start to its end.
        read.data = wholeSeconds(from + m_random.unit() * (to - from));
        // Padded to two digits, giving COLETOR01 to COLETOR03.
        read.usuario = QStringLiteral("COLETOR%1").arg(m_random.between(1, 3), 2, 10, QLatin1Char('0'));
        m_writer.add(read);
    }

    HostDataWriter &m_writer;
    Sequence m_random;
    std::vector<std::optional<double>> m_weights;
    QHash<int, qint64> m_lastInventarioProduto;
    QHash<int, qint64> m_firstReadBox;
    int m_nextProduct = 1;
    qint64 m_nextInventarioProduto = 1;
    qint64 m_nextBox = 1;
    qint64 m_nextRead = 1;
};

// Gives the consecutive ids that addCuts assigned: range(1, 8) is products 1 to 8, and a count of
// 0 gives an empty list.
std::vector<int> range(int first, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + i);
    return values;
}

// Runs a load in one transaction of the file or server, with a writer of
// its own that has sent every row before the commit.
template<typename Target, typename Load>
auto inTransaction(Target &target, Load load)
{
    // Begins outside the try block, so a transaction that could not be started is not rolled back.
    target.begin();
    try {
        HostDataWriter writer(target);
        // The result is kept in a variable until after the commit, so the load must return
        // something; a void lambda would not compile.
        auto result = load(writer);
        writer.finish();
        target.commit();
        return result;
    } catch (...) {
        // The writer is already destroyed here, as it belongs to the try block, so the rollback is
        // the last work on the target.
        target.rollback();
        throw;
    }
}

// At least one product is needed because the reads are dealt out modulo the number of products.
// Zero reads are allowed and leave an inventory without boxes.
void checkSyntheticCounts(int products, int reads)
{
    if (products < 1 || products > 1000000 || reads < 0 || reads > 50000000)
        throw core::Exception(QStringLiteral("Inventário sintético: de 1 a 1.000.000 produtos e de 0 a 50.000.000 leituras."));
}

} // namespace

void loadDemoData(SqliteFile &file)
{
    inTransaction(file, [](HostDataWriter &writer) {
        loadDemoData(writer);
        // A placeholder value for inTransaction, which stores what the load returns.
        return 0;
    });
}

void loadDemoData(PgConnection &server)
{
    inTransaction(server, [](HostDataWriter &writer) {
        loadDemoData(writer);
        return 0;
    });
}

// Starts no transaction and does not call finish, so a caller that brings its own writer has to do
// both.
void loadDemoData(HostDataWriter &writer)
{
    writer.add(Empresa {1, QStringLiteral("Frigorífico Serra Azul Indústria e Comércio de Carnes Ltda."),
                        QStringLiteral("Serra Azul Carnes"), QStringLiteral("12.345.678/0001-90"),
                        QStringLiteral("Presidente Prudente"), QStringLiteral("SP")});
    writer.add(Empresa {2, QStringLiteral("Serra Azul Distribuição de Alimentos S.A."),
                        QStringLiteral("Serra Azul Distribuição"), QStringLiteral("12.345.678/0002-71"),
                        QStringLiteral("Campo Grande"), QStringLiteral("MS")});
    writer.addAlmoxarifado(1, QStringLiteral("CÂMARA 01 - RESFRIADOS BOVINOS"));
    writer.addAlmoxarifado(2, QStringLiteral("CÂMARA 02 - CONGELADOS"));
    writer.addAlmoxarifado(3, QStringLiteral("CÂMARA 03 - SUÍNOS"));
    writer.addAlmoxarifado(4, QStringLiteral("EXPEDIÇÃO"));
    writer.addAlmoxarifado(5, QStringLiteral("CÂMARA 05 - MIÚDOS"));
    writer.addAlmoxarifado(6, QStringLiteral("DEPÓSITO FILIAL CAMPO GRANDE"), 2);

    DemoBuilder demo(writer);
    const int bovinos = demo.addCuts(kBovinosResfriados, int(std::size(kBovinosResfriados)));
    const int congelados = demo.addCuts(kCongelados, int(std::size(kCongelados)));
    const int suinos = demo.addCuts(kSuinos, int(std::size(kSuinos)));
    const int miudos = demo.addCuts(kMiudos, int(std::size(kMiudos)));
    // These offsets are table rows: picanha is product 1, alcatra product 3 and cupim product 11.
    const int picanha = bovinos, alcatra = bovinos + 2, cupim = bovinos + 10;

    // 1: chilled beef, finished; base date at 18:00 of the month's last day.
    Inventario i1;
    i1.id = 1;
    i1.data = core::encodeDate(2026, 1, 31);
    i1.baseEstoque = core::encodeDateTime(2026, 1, 31, 18, 0, 0);
    i1.inicioContagem = core::encodeDateTime(2026, 2, 1, 6, 30, 0);
    i1.fimContagem = core::encodeDateTime(2026, 2, 1, 15, 45, 0);
    i1.situacao = 2;
    i1.almoxarifado = 1;
    i1.observacao = QStringLiteral("Inventário mensal de janeiro");
    writer.add(i1);
    // Must come before the three special cases below, which look up the inventory products and the
    // first read box recorded here.
    demo.fillInventory(i1, range(bovinos, int(std::size(kBovinosResfriados))), 100);
    // A box of alcatra read under picanha, a box of a product missing
    // from the product master read under cupim, a box read twice.
    demo.addStrayBox(alcatra, 1, core::encodeDateTime(2026, 1, 29, 10, 12, 40),
                     core::encodeDateTime(2026, 2, 4, 10, 0, 0), demo.inventarioProdutoOf(picanha), "M", i1);
    demo.addStrayBox(999, 1, core::encodeDateTime(2026, 1, 30, 14, 2, 5),
                     core::encodeDateTime(2026, 2, 4, 10, 0, 0), demo.inventarioProdutoOf(cupim), "M", i1);
    demo.readAgain(demo.inventarioProdutoOf(picanha), demo.firstReadBox(picanha), i1);

    // 2: frozen, finished; base date at midnight.
    Inventario i2;
    i2.id = 2;
    i2.data = core::encodeDate(2026, 2, 28);
    // With the base at 00:00 the cut-off is still the end of 28 February, so boxes that leave
    // after the base do so between 00:30 and 12:00 of that day.
    i2.baseEstoque = core::encodeDate(2026, 2, 28);
    i2.inicioContagem = core::encodeDateTime(2026, 3, 1, 7, 0, 0);
    i2.fimContagem = core::encodeDateTime(2026, 3, 1, 17, 20, 0);
    i2.situacao = 2;
    i2.almoxarifado = 2;
    i2.observacao = QStringLiteral("Inventário mensal de fevereiro");
    writer.add(i2);
    demo.fillInventory(i2, range(congelados, int(std::size(kCongelados))), 100);

    // 3: pork, count under way.
    Inventario i3;
    i3.id = 3;
    i3.data = core::encodeDate(2026, 3, 31);
    i3.baseEstoque = core::encodeDateTime(2026, 3, 31, 20, 0, 0);
    // With no end set, fillInventory assumes one ten hours later, at 16:00, and writes the boxes
    // off on 4 April.
    i3.inicioContagem = core::encodeDateTime(2026, 4, 1, 6, 0, 0);
    i3.situacao = 1;
    i3.almoxarifado = 3;
    i3.observacao = QStringLiteral("Contagem em andamento");
    writer.add(i3);
    demo.fillInventory(i3, range(suinos, int(std::size(kSuinos))), 60);

    // 4: offal, pending (no count yet); mocotó boxes carry no weight.
    Inventario i4;
    i4.id = 4;
    i4.data = core::encodeDate(2026, 4, 30);
    i4.baseEstoque = core::encodeDateTime(2026, 4, 30, 23, 0, 0);
    i4.situacao = 0;
    i4.almoxarifado = 5;
    i4.observacao = QStringLiteral("Aguardando contagem");
    writer.add(i4);
    // The count has no start, so no reads are produced; the boxes are still created, with a
    // write-off on 4 May.
    demo.fillInventory(i4, range(miudos, int(std::size(kMiudos))), 0);

    // 5: chilled beef again, without stock base date: the balance and
    // the 'M' reads go up to the day before the count's end.
    Inventario i5;
    i5.id = 5;
    i5.data = core::encodeDate(2026, 3, 14);
    i5.inicioContagem = core::encodeDateTime(2026, 3, 15, 6, 0, 0);
    i5.fimContagem = core::encodeDateTime(2026, 3, 15, 14, 0, 0);
    i5.situacao = 2;
    i5.almoxarifado = 1;
    i5.observacao = QStringLiteral("Inventário rotativo sem data base");
    writer.add(i5);
    // Takes the first eight products of the chilled beef again. The boxes of inventory 1 in this
    // warehouse were gone by 4 February, so they do not enter this balance.
    demo.fillInventory(i5, range(bovinos, 8), 100);

    // 6: shipping dock, cancelled (situation 3).
    Inventario i6;
    i6.id = 6;
    i6.data = core::encodeDate(2026, 2, 15);
    i6.baseEstoque = core::encodeDateTime(2026, 2, 15, 12, 0, 0);
    i6.inicioContagem = core::encodeDateTime(2026, 2, 16, 7, 0, 0);
    i6.fimContagem = core::encodeDateTime(2026, 2, 16, 9, 30, 0);
    i6.situacao = 3;
    i6.almoxarifado = 4;
    i6.observacao = QStringLiteral("Cancelado: contagem refeita no inventário 1");
    writer.add(i6);
    // One product from each family: 2, 17, 27 and 31. The situation has no effect here; boxes and
    // reads are made as for a finished count.
    demo.fillInventory(i6, {bovinos + 1, congelados + 2, suinos + 3, miudos}, 100);
}

SyntheticInventory generateSyntheticInventory(SqliteFile &file, int products, int reads)
{
    // Checked before the transaction begins, so counts out of range leave the file untouched. The
    // overload with a writer checks again for those who call it directly.
    checkSyntheticCounts(products, reads);
    return inTransaction(file, [&](HostDataWriter &writer) { return generateSyntheticInventory(writer, products, reads); });
}

SyntheticInventory generateSyntheticInventory(PgConnection &server, int products, int reads)
{
    checkSyntheticCounts(products, reads);
    return inTransaction(server, [&](HostDataWriter &writer) { return generateSyntheticInventory(writer, products, reads); });
}

// Deals the reads out over the products in turn and creates a new box for each. About 90 percent
// are plain reads; the others cover boxes that left after the base date, were labelled after the
// cut-off, or were read under a randomly chosen product's neighbour in the list.
SyntheticInventory generateSyntheticInventory(HostDataWriter &writer, int products, int reads)
{
    checkSyntheticCounts(products, reads);

    SyntheticInventory result;
    result.inventario = 1;
    result.products = products;
    result.reads = reads;

    writer.add(Empresa {1, QStringLiteral("Frigorífico Sintético Ltda."), QString(), QString(), QString(), QString()});
    writer.addAlmoxarifado(1, QStringLiteral("CÂMARA SINTÉTICA"));

    const Cut *const names = kBovinosResfriados;
    const int nameCount = int(std::size(kBovinosResfriados));
    // One slot more than there are products, so that the product id is the index.
    std::vector<std::optional<double>> weights(size_t(products) + 1);
    for (int p = 1; p <= products; ++p) {
        Produto produto;
        produto.sequencial = p;
        produto.codigo = QStringLiteral("S%1").arg(p, 6, 10, QLatin1Char('0'));
        // The 14 names repeat, and the number keeps the descriptions apart: product 15 is PICANHA
        // BOVINA RESFRIADA 000015.
        produto.descricao = QStringLiteral("%1 %2").arg(QString::fromUtf8(names[(p - 1) % nameCount].descricao)).arg(p, 6, 10, QLatin1Char('0'));
        produto.pesoMedioCaixa = names[(p - 1) % nameCount].pesoMedio;
        weights[size_t(p)] = produto.pesoMedioCaixa;
        writer.add(produto);
    }

    Inventario inv;
    inv.id = result.inventario;
    inv.data = core::encodeDate(2026, 6, 30);
    inv.baseEstoque = core::encodeDateTime(2026, 6, 30, 18, 0, 0);
    inv.inicioContagem = core::encodeDateTime(2026, 7, 1, 6, 0, 0);
    inv.fimContagem = core::encodeDateTime(2026, 7, 1, 18, 0, 0);
    inv.situacao = 2;
    inv.almoxarifado = 1;
    writer.add(inv);
    // The inventory product gets the same id as the product, which lets the reads below use the
    // product id directly.
    for (int p = 1; p <= products; ++p)
        writer.addInventarioProduto(p, inv.id, p);

    const core::DateTime cutOff = truncDay(*inv.baseEstoque) + 0.99998;
    Sequence random(7);
    qint64 box = 0;
    // Numbers the box, writes it and returns its id, so a read can only name a box already handed
    // to the writer. The product must lie within 1 to products.
    auto addBox = [&](int product, core::DateTime label, const OptionalDate &exit) {
        Caixa c;
        c.id = ++box;
        c.produto = product;
        c.almoxarifado = 1;
        c.numero = 3000000000LL + c.id;
        c.peso = boxWeight(random, weights[size_t(product)]);
        c.etiqueta = label;
        c.saida = exit;
        writer.add(c);
        return c.id;
    };
    for (int r = 0; r < reads; ++r) {
        // With 14 products the fifteenth read is for product 1 again; with fewer reads than
        // products, the last products get none.
        const int product = 1 + r % products;
        const int kind = random.between(1, 100);
        Leitura read;
        read.id = r + 1;
        read.inventarioProduto = product;
        read.leitura = QStringLiteral("M");
        // Half a day is the whole count, from 06:00 to 18:00.
        read.data = wholeSeconds(*inv.inicioContagem + random.unit() * 0.5);
        // Drawn for each read, even where the kind does not use it, because the box nobody found
        // further down takes the same label.
        const core::DateTime label = wholeSeconds(cutOff - random.between(3600, 30 * 86400) * kSecond);
        if (kind <= 90) {
            read.caixa = addBox(product, label, std::nullopt);
        } else if (kind <= 95) {
            read.leitura = QStringLiteral("A");
            // Leaves between one minute and 40000 seconds, about 11 hours, after the base date.
            read.caixa = addBox(product, label, wholeSeconds(*inv.baseEstoque + random.between(60, 40000) * kSecond));
        } else if (kind <= 98) {
            // Labelled at most 20000 seconds after the cut-off, about 05:33 on 1 July, so still
            // before the count starts.
            read.caixa = addBox(product, wholeSeconds(cutOff + random.between(60, 20000) * kSecond), std::nullopt);
        } else {
            // The box belongs to a product drawn at random while the read stays under the current
            // one. The two can coincide, and with a single product they always do.
            read.caixa = addBox(1 + random.between(0, products - 1), label, std::nullopt);
        }
        writer.add(read);
        // Every twentieth read, a box in stock that nobody found.
        if (r % 20 == 19)
            addBox(product, label, std::nullopt);
    }
    // Counts the boxes nobody found as well: 100 reads give 105 boxes.
    result.boxes = box;
    return result;
}

} // namespace host

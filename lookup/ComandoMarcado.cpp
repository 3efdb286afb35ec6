#include "lookup/ComandoMarcado.h"

#include "core/errors.h"

namespace lookup {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kAsc = QStringLiteral(" ASC /* ORDER ASC */");
const QString kDesc = QStringLiteral(" DESC /* ORDER DESC */");

QString mapAscii(const QString &text, QChar from, QChar to, int shift)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= from && c <= to)
            c = QChar(c.unicode() + shift);
    }
    return result;
}

QString dobraAspas(const QString &text, QChar quote)
{
    QString doubled = text;
    doubled.replace(quote, QString(2, quote));
    return doubled;
}

// Contents of the LIKE literal for the three word operators, quotes doubled;
// false for every other operator.
bool conteudoLike(const QString &operador, const QString &valor, QString &conteudo)
{
    const QString percent = QStringLiteral("%");
    const QString texto = dobraAspas(valor, QLatin1Char('\''));
    if (operador == QLatin1String("Contendo"))
        conteudo = percent + texto + percent;
    else if (operador == QLatin1String("Iniciado"))
        conteudo = texto + percent;
    else if (operador == QLatin1String("Finalizado"))
        conteudo = percent + texto;
    else
        return false;
    return true;
}

} // namespace

QString marcaWhere()
{
    return QStringLiteral("/* Clausula WHERE */");
}

QString marcaOrderBy()
{
    return QStringLiteral("/* Clausula ORDER BY */");
}

QString aparaTexto(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString maiusculasAscii(const QString &text)
{
    return mapAscii(text, QLatin1Char('a'), QLatin1Char('z'), 'A' - 'a');
}

QString minusculasAscii(const QString &text)
{
    return mapAscii(text, QLatin1Char('A'), QLatin1Char('Z'), 'a' - 'A');
}

QString literalTexto(const QString &text)
{
    return QLatin1Char('\'') + dobraAspas(text, QLatin1Char('\'')) + QLatin1Char('\'');
}

QString identificador(const QString &name)
{
    return QLatin1Char('"') + dobraAspas(name, QLatin1Char('"')) + QLatin1Char('"');
}

QStringList operadoresPesquisaGlobal2()
{
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
            QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
}

QStringList operadoresPesquisaGlobal5()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
            QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
}

QString predicado(const QString &operador, const QString &valor)
{
    const QString aparado = aparaTexto(valor);
    QString conteudo;
    if (conteudoLike(operador, aparado, conteudo))
        return QStringLiteral("LIKE '") + conteudo + QStringLiteral("' ");

    static const QStringList comparacoes = {
        QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
        QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    if (!comparacoes.contains(operador))
        throw core::Exception(QStringLiteral("Operador de pesquisa inválido: %1").arg(operador));
    return operador + QLatin1Char(' ') + literalTexto(aparado) + QLatin1Char(' ');
}

QString expressaoColuna(ModoCaixa modo, const QString &coluna)
{
    switch (modo) {
    case ModoCaixa::Maiusculas:
        return QStringLiteral("Upper(") + identificador(coluna) + QLatin1Char(')');
    case ModoCaixa::Minusculas:
        return QStringLiteral("Lower(") + identificador(coluna) + QLatin1Char(')');
    case ModoCaixa::Identico:
        break;
    }
    return identificador(coluna);
}

QString valorDoModo(ModoCaixa modo, const QString &valor)
{
    switch (modo) {
    case ModoCaixa::Maiusculas:
        return maiusculasAscii(valor);
    case ModoCaixa::Minusculas:
        return minusculasAscii(valor);
    case ModoCaixa::Identico:
        break;
    }
    return valor;
}

QString itemCondicao(ModoCaixa modo, const QString &coluna, const QString &operador,
                     const QString &valor)
{
    return QStringLiteral("WHERE ") + expressaoColuna(modo, coluna) + QLatin1Char(' ') + predicado(operador, valorDoModo(modo, valor));
}

int localizaMarca(const QStringList &items, const QString &marca)
{
    int position = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).contains(marca))
            position = i;
    }
    return position;
}

QStringList comandoMarcado(const QString &sql)
{
    return {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), marcaWhere(), marcaOrderBy()};
}

QStringList comandoMarcado(const QString &sql, const QString &orderField)
{
    QStringList items = comandoMarcado(sql);
    const QString campo = aparaTexto(orderField);
    if (!campo.isEmpty())
        items.append(QStringLiteral("ORDER BY ") + identificador(campo));
    return items;
}

QStringList comandoMarcadoRelatorio(const QString &sql)
{
    return {QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "), marcaWhere(),
            marcaOrderBy()};
}

void reconstroiCondicao(QStringList &items, const QString &condicao)
{
    const int w = localizaMarca(items, marcaWhere());
    const int o = localizaMarca(items, marcaOrderBy());
    for (int i = w; i < o; ++i)
        items.removeAt(w);
    items.insert(w, marcaWhere());
    items.insert(w + 1, condicao);
}

void ordenaPorMarca(QStringList &items, const QString &campo)
{
    const int c = localizaMarca(items, marcaOrderBy());
    while (items.size() > c)
        items.removeLast();
    items.append(marcaOrderBy());
    items.append(QStringLiteral("ORDER BY ") + identificador(campo));
}

QString textoComando(const QStringList &items)
{
    QString text;
    for (const QString &item : items)
        text += item + kLineBreak;
    return text;
}

QString ordenaPorTituloTexto(const QString &texto, const QString &campo)
{
    const QString lower = texto.toLower();
    const qsizetype pw = lower.indexOf(QLatin1String("where"));
    const qsizetype po = lower.indexOf(QLatin1String("order by"));

    // Text from a start position to the end, less the final line break.
    const auto restoSemQuebra = [&texto](qsizetype start) {
        const qsizetype length = texto.size() - start - 2;
        return length > 0 ? texto.mid(start, length) : QString();
    };

    QString cabeca = texto;
    QString condicao;
    if (pw >= 0 && po < 0) {
        condicao = restoSemQuebra(pw + 6);
        cabeca = texto.left(pw);
    } else if (pw < 0 && po >= 0) {
        cabeca = texto.left(po);
    } else if (pw >= 0 && po >= 0) {
        const qsizetype start = pw + 6;
        if (po > start)
            condicao = texto.mid(start, po - start);
        cabeca = texto.left(pw);
    }

    // Blanks before the split point would pile up click after click.
    while (cabeca.endsWith(QLatin1Char(' ')))
        cabeca.chop(1);
    QString novo = cabeca;
    if (!condicao.isEmpty())
        novo += QStringLiteral(" where ") + aparaTexto(condicao);

    const QString quoted = identificador(campo);
    const bool ascendente = texto.contains(QStringLiteral(" order by ") + quoted + kAsc);
    novo += QStringLiteral(" order by ") + quoted + (ascendente ? kDesc : kAsc);
    return novo;
}

} // namespace lookup

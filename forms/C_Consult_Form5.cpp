#include "C_Consult_Form5.h"

#include "lookup/ComandoMarcado.h"
#include "ui/application.h"
#include "ui/glyphs.h"
#include "ui/toolbarstrip.h"

#include "db/query.h"

TF_Consult_Form5::TF_Consult_Form5(QWidget *owner)
    : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setBorderIcons(BorderIcons(SystemMenu | Minimize | Maximize));
    B_Sair->setHint(QStringLiteral("Fechar a janela"));

    ToolButton1 = new ui::ToolDivider(ToolBar1, 8);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolBar1->addControl(ToolButton1);

    B_Localiza = ui::createToolbarButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                         QStringLiteral("Localiza um registro"));
    B_Localiza->setGlyph(ui::glyph(ui::Glyph::Search));
    ToolBar1->addControl(B_Localiza);
    b_detalhe = ui::createToolbarButton(ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                                        QStringLiteral("Exibir detalhes do item selecionado"));
    b_detalhe->setGlyph(ui::glyph(ui::Glyph::Details));
    ToolBar1->addControl(b_detalhe);
    b_imprime = ui::createToolbarButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                                        QStringLiteral("Imprimir os dados da consulta"));
    b_imprime->setGlyph(ui::glyph(ui::Glyph::Print));
    ToolBar1->addControl(b_imprime);
    b_grafico = ui::createToolbarButton(ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                                        QStringLiteral("Exibir o gráfico da consulta"));
    b_grafico->setGlyph(ui::glyph(ui::Glyph::Chart));
    b_grafico->setVisible(false);
    ToolBar1->addControl(b_grafico);

    PrintDialog1 = new ui::PrintDialog(this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));

    B_Localiza->OnClick = [this](QObject *sender) { B_LocalizaClick(sender); };
}

void TF_Consult_Form5::B_LocalizaClick(QObject *)
{
    setActiveControl(nullptr);
}

void TF_Consult_Form5::CliqueTitulo(ui::GridColumn *Column)
{
    ui::WaitCursor ampulheta;
    const QString campo = Column->fieldName();
    db::TQuery *query = Column->grid()->query();
    if (!query)
        return;

    QStringList linhas = query->sql().lines();
    int marca = -1;
    for (int i = 0; i < linhas.size(); ++i) {
        if (linhas.at(i).contains(lookup::marcaOrderBy()))
            marca = i;
    }
    // A marker on the first line does not count.
    if (marca > 0)
        linhas = linhas.mid(0, marca);
    else
        linhas << lookup::marcaWhere();
    linhas << lookup::marcaOrderBy() << QStringLiteral("ORDER BY ") + lookup::identificador(campo);
    query->sql().setLines(linhas);
    query->open();
}

#pragma once

#include "ui/form.h"

#include <QString>
#include <QStringList>

#include <exception>

namespace ui {
class Image;
class Memo;
class MenuItem;
class PopupMenu;
class SpeedButton;
} // namespace ui

// The error dialog: the module's application-wide exception handler
// (installed by DBSync) shows failures of the module's windows here, with
// the text the host database gives for them. Failures of the online
// accounting ("CTB_ONLINE") show the list of inconsistencies instead.
class TF_Erro : public ui::Form
{
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *owner = nullptr);
    ~TF_Erro() override;

    ui::Image *Image1;
    ui::Image *Image2;
    ui::Memo *Memo1;
    ui::SpeedButton *SpeedButton1;
    ui::PopupMenu *PopupMenu1;
    ui::MenuItem *Copiarinformaestcnicas1;
    ui::MenuItem *Fechar1;

    // Technical text of the most recent error shown (secrets masked; the
    // clipboard gets it as it is here).
    QString sMensagemTecnica;

    // Failures of the lookups and of the accounting steps go on to the caller.
    void Translate(QObject *Sender, const std::exception &E);
    void SpeedButton1Click(QObject *Sender);
    void Copiarinformaestcnicas1Click(QObject *Sender);

    // The pictures of the dialog.
    static QPixmap desenhaFundo();
    static QPixmap desenhaIcone();

private:
    void MostraMensagem(const QString &mensagem);
    void ProcessaInconsistenciaContabil();
};

extern TF_Erro *F_Erro;

// The passwords the module knows of: the connection's PASSWORD parameter
// (the adopted one and the default one of the settings) and the password of
// the database role; secrets shorter than 4 characters are left out.
QStringList SegredosConhecidos();
// The technical text with every known secret masked.
QString OcultaSegredos(const QString &texto);
// The user's text as the server gave it, with secrets masked only in its
// technical part: the lines the technical text holds (a server without its
// own words for an error gives back the technical text).
QString OcultaSegredosDaParteTecnica(const QString &textoUsuario, const QString &mensagemTecnica);

#pragma once

#include "i18n/controltexts.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace i18n {

// Translations of the grid and combo controls' own texts, read from the
// translation file "traducaodevexpress.ini" (format in README.md). Inactive
// until a file was loaded and activated: text() then gives the built-in
// texts.
class Localizer : public QObject
{
    Q_OBJECT
public:
    explicit Localizer(QObject *parent = nullptr);
    ~Localizer() override;

    // "traducaodevexpress.ini"
    static QString fileName();
    // Largest file accepted.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // Module start: when folder/traducaodevexpress.ini exists, load it,
    // select the language at position (clamped to the list) and activate.
    // Returns false, changing nothing, when the file does not exist. A file
    // that cannot be read or is not a translation file raises core::Exception;
    // the localizer is left inactive.
    bool activateFromFolder(const QString &folder, int position = 1);

    // Reads a translation file; raises core::Exception on failure, keeping
    // nothing of it. Deactivates the localizer.
    void loadFromFile(const QString &path);

    // Language names in file order.
    QStringList languages() const { return m_languages; }
    // Position counts from 0 and is clamped to the list; an empty list
    // selects no language (-1).
    void selectLanguage(int position);
    int languageIndex() const { return m_index; }
    QString language() const;

    bool isActive() const { return m_active; }
    void setActive(bool active);

    // The text for a key in the selected language when active; builtIn
    // otherwise or when the language leaves the key out.
    QString text(const QString &key, const QString &builtIn) const;
    QString text(const ControlText &id) const;

Q_SIGNALS:
    // The texts to show changed (activation or language).
    void changed();

private:
    QStringList m_languages;
    QHash<QString, QHash<QString, QString>> m_texts; // language -> folded key -> text
    int m_index = -1;
    bool m_active = false;
};

} // namespace i18n

#pragma once

#include <QLocale>
#include <QObject>
#include <QStringList>

namespace i18n {

// The language of the module's screens. Forms with a FormTranslator follow
// it: a form created later starts in the active language, open forms switch
// their texts when it changes.
class LanguageDispatcher : public QObject
{
    Q_OBJECT
public:
    enum Language : int { Portuguese = 1,
                          Spanish = 2,
                          English = 3 };

    explicit LanguageDispatcher(QObject *parent = nullptr);
    ~LanguageDispatcher() override;

    // "Portuguese", "Spanish", "English": language n is languages()[n - 1].
    static QStringList languages();
    static int languageCount();
    // Empty for a number outside 1..languageCount().
    static QString languageName(int language);

    int activeLanguage() const { return m_active; }
    // A number outside 1..languageCount() selects Portuguese.
    void setActiveLanguage(int language);

    // A language given as text (the host's "LANGUAGE" parameter): a whole
    // number of a known language, else Portuguese.
    static int languageFromText(const QString &text);

    // The locale of a language (numbers, dates, Qt's own dialogs):
    // Portuguese (Brazil), Spanish (Spain), English (United States);
    // Portuguese for a number outside 1..languageCount().
    static QLocale localeOf(int language);

Q_SIGNALS:
    void activeLanguageChanged(int language);

private:
    int m_active = Portuguese;
};

} // namespace i18n

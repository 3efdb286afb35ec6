#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

namespace i18n {

class LanguageDispatcher;

// The texts of one form in every language of the dispatcher, per component
// (by object name) and property. Attached to the form as its child. Linked to
// a dispatcher, it takes the dispatcher's language when the form is first
// shown (or apply() is called) and again whenever that language changes.
//
// Texts are given in the dispatcher's language order (Portuguese, Spanish,
// English). A missing or empty translation falls back to the Portuguese one.
class FormTranslator : public QObject
{
    Q_OBJECT
public:
    enum class Property { Caption,
                          Hint,
                          Items };

    // Sets a property of a component; returns false to leave it to the
    // built-in rules.
    using Applier = std::function<bool(QObject *component, Property property, const QVariant &value)>;

    explicit FormTranslator(QWidget *form, LanguageDispatcher *dispatcher = nullptr);
    ~FormTranslator() override;

    QWidget *form() const;
    LanguageDispatcher *dispatcher() const { return m_dispatcher; }

    // Component "" or the form's own name means the form (its caption).
    void addText(const QString &component, Property property, const QStringList &texts);
    void addItems(const QString &component, const QList<QStringList> &items);
    // Texts that belong to no component (message box captions and buttons).
    void addString(const QString &name, const QStringList &texts);

    // The language the form shows (1-based, dispatcher order).
    int activeLanguage() const { return m_language; }
    // Switches the form to a language; a linked translator is switched by
    // its dispatcher.
    void setActiveLanguage(int language);
    // Writes the active language's texts into the form.
    void apply();

    // The text of a component's property, or of a named string, in the
    // active language. Empty when none is defined.
    QString text(const QString &component, Property property) const;
    QStringList items(const QString &component) const;
    QString string(const QString &name) const;

    // Tried before the built-in rules for every property written.
    Applier applier;

Q_SIGNALS:
    void languageApplied(int language);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QString component;
        Property property;
        QList<QVariant> values; // per language
    };

    QVariant valueFor(const Entry &entry) const;
    QObject *componentNamed(const QString &name) const;
    void write(QObject *component, Property property, const QVariant &value);
    const Entry *find(const QString &component, Property property) const;

    QPointer<QWidget> m_form;
    QPointer<LanguageDispatcher> m_dispatcher;
    QList<Entry> m_entries;
    QHash<QString, QStringList> m_strings;
    int m_language = 1;
    bool m_applied = false;
};

} // namespace i18n

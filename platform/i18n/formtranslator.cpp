#include "i18n/formtranslator.h"

#include "i18n/languagedispatcher.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMetaProperty>
#include <QWidget>

namespace i18n {

namespace {

bool writeNamedProperty(QObject *object, const char *name, const QVariant &value)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0 || !meta->property(index).isWritable())
        return false;
    return meta->property(index).write(object, value);
}

bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid())
        return true;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().isEmpty();
    return value.toString().isEmpty();
}

} // namespace

FormTranslator::FormTranslator(QWidget *form, LanguageDispatcher *dispatcher)
    : QObject(form)
    , m_form(form)
    , m_dispatcher(dispatcher)
{
    if (m_dispatcher) {
        m_language = m_dispatcher->activeLanguage();
        connect(m_dispatcher, &LanguageDispatcher::activeLanguageChanged, this,
                [this](int language) {
                    m_language = language;
                    apply();
                });
    }
    if (m_form)
        m_form->installEventFilter(this);
}

FormTranslator::~FormTranslator() = default;

QWidget *FormTranslator::form() const
{
    return m_form;
}

void FormTranslator::addText(const QString &component, Property property, const QStringList &texts)
{
    Entry entry {component, property, {}};
    for (const QString &text : texts)
        entry.values << QVariant(text);
    m_entries << entry;
}

void FormTranslator::addItems(const QString &component, const QList<QStringList> &items)
{
    Entry entry {component, Property::Items, {}};
    for (const QStringList &list : items)
        entry.values << QVariant(list);
    m_entries << entry;
}

void FormTranslator::addString(const QString &name, const QStringList &texts)
{
    m_strings.insert(name, texts);
}

void FormTranslator::setActiveLanguage(int language)
{
    if (language < 1 || language > LanguageDispatcher::languageCount())
        language = LanguageDispatcher::Portuguese;
    m_language = language;
    apply();
}

QVariant FormTranslator::valueFor(const Entry &entry) const
{
    const int index = m_language - 1;
    if (index >= 0 && index < entry.values.size() && !isEmptyValue(entry.values.at(index)))
        return entry.values.at(index);
    return entry.values.isEmpty() ? QVariant() : entry.values.first();
}

const FormTranslator::Entry *FormTranslator::find(const QString &component, Property property) const
{
    // The last definition wins, as when a text is defined again.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->property == property && it->component == component)
            return &*it;
    }
    return nullptr;
}

QString FormTranslator::text(const QString &component, Property property) const
{
    const Entry *entry = find(component, property);
    return entry ? valueFor(*entry).toString() : QString();
}

QStringList FormTranslator::items(const QString &component) const
{
    const Entry *entry = find(component, Property::Items);
    return entry ? valueFor(*entry).toStringList() : QStringList();
}

QString FormTranslator::string(const QString &name) const
{
    const QStringList texts = m_strings.value(name);
    const int index = m_language - 1;
    if (index >= 0 && index < texts.size() && !texts.at(index).isEmpty())
        return texts.at(index);
    return texts.isEmpty() ? QString() : texts.first();
}

QObject *FormTranslator::componentNamed(const QString &name) const
{
    if (!m_form)
        return nullptr;
    if (name.isEmpty() || name == m_form->objectName())
        return m_form;
    return m_form->findChild<QObject *>(name);
}

void FormTranslator::apply()
{
    m_applied = true;
    if (!m_form)
        return;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (QObject *component = componentNamed(entry.component))
            write(component, entry.property, valueFor(entry));
    }
    Q_EMIT languageApplied(m_language);
}

void FormTranslator::write(QObject *component, Property property, const QVariant &value)
{
    if (applier && applier(component, property, value))
        return;
    auto *widget = qobject_cast<QWidget *>(component);
    switch (property) {
    case Property::Caption:
        if (writeNamedProperty(component, "caption", value))
            return;
        if (widget && widget->isWindow()) {
            widget->setWindowTitle(value.toString());
        } else if (auto *button = qobject_cast<QAbstractButton *>(component)) {
            button->setText(value.toString());
        } else if (auto *label = qobject_cast<QLabel *>(component)) {
            label->setText(value.toString());
        } else if (auto *group = qobject_cast<QGroupBox *>(component)) {
            group->setTitle(value.toString());
        } else if (auto *action = qobject_cast<QAction *>(component)) {
            action->setText(value.toString());
        } else {
            writeNamedProperty(component, "text", value);
        }
        return;
    case Property::Hint:
        if (writeNamedProperty(component, "hint", value))
            return;
        if (widget)
            widget->setToolTip(value.toString());
        else if (auto *action = qobject_cast<QAction *>(component))
            action->setToolTip(value.toString());
        return;
    case Property::Items:
        if (writeNamedProperty(component, "items", value))
            return;
        if (auto *combo = qobject_cast<QComboBox *>(component)) {
            const int current = combo->currentIndex();
            const QSignalBlocker blocker(combo);
            combo->clear();
            combo->addItems(value.toStringList());
            combo->setCurrentIndex(current < combo->count() ? current : -1);
        }
        return;
    }
}

bool FormTranslator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form && event->type() == QEvent::Show && !m_applied)
        apply();
    return QObject::eventFilter(watched, event);
}

} // namespace i18n

#pragma once

// Helpers of the dialog tests: the harness, the host-like database, and
// clicks on grid titles.

#include "lookup_fixture.h"
#include "testenv.h"
#include "uitest.h"

#include "ui/form.h"

#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

namespace lookup_test {

// A click on a column title, as the mouse makes it.
inline void clicaTitulo(QTableView *grid, int section)
{
    QHeaderView *header = grid->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(centre), QPointF(centre), QPointF(header->viewport()->mapToGlobal(centre)),
                          Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &event);
    }
}

inline QString pastaTelas()
{
    return testenv::screenshotDir();
}

// A script for a modal dialog. A dialog whose result is set by the script is
// hidden before the harness looks at it: the harness counts a form that is
// still visible when its script returns as left open, while the modal loop
// only ends once the script has returned.
inline void quando(uitest::ModalScript &script, const QString &formName,
                   std::function<void(uitest::FormDriver &)> steps)
{
    script.when(formName, [steps = std::move(steps)](uitest::FormDriver &driver) {
        steps(driver);
        if (ui::Form *form = driver.form(); form && form->modalResult() != ui::mrNone)
            form->hide();
    });
}

// The database of LookupDatabase and the harness, with recorders cleared per test.
class DialogTest : public LookupDatabase
{
protected:
    static void SetUpTestSuite()
    {
        uitest::application();
        LookupDatabase::SetUpTestSuite();
    }

    void SetUp() override { uitest::resetRecorders(); }

    void TearDown() override
    {
        uitest::processEvents();
        EXPECT_TRUE(uitest::exceptions().isEmpty()) << uitest::exceptions().join(QLatin1Char('\n')).toStdString();
    }

    template<typename T>
    static T *criaForm()
    {
        return ui::create<T>(nullptr);
    }
};

// Frees a form at the end of a test.
struct LiberaForm
{
    ui::Form *form;
    ~LiberaForm()
    {
        if (form)
            form->free();
    }
};

} // namespace lookup_test

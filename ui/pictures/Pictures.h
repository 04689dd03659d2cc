#pragma once

#include <QIcon>
#include <QPixmap>

// The program's button pictures and icons, drawn in code. Each button picture sits on a plain
// grey background: the button draws the colour of the lower-left pixel transparent, so that
// colour appears nowhere inside a shape. The icons have a transparent background.
// A QGuiApplication must exist before any of these is called.
namespace pictures {

QPixmap openBase();  // 16 x 16, "Открыть базу": an open folder
QPixmap addDialog(); // 19 x 19, "Добавить" that opens the add dialog: a sheet with a plus
QPixmap add();       // 21 x 21, "Добавить": a green tick with a small blue bent arrow
QPixmap remove();    // 21 x 18, "Удалить": a record card crossed out by a red minus
QPixmap save();      // 18 x 18, "Сохранить": a floppy disk
QPixmap search();    // 18 x 19, "Поиск": a magnifying glass
QPixmap clear();     // 19 x 19, "Очистить": a blank white sheet with a folded corner
QPixmap exit();      // 18 x 19, "Выход" and "Отмена": a red cross with a dark shadow

// The main window's icon: a card-index box, 32 x 32 in the 16 standard colours.
QIcon mainIcon();

// A yellow disc with the black three-bladed radiation sign, seen at a slant; size x size.
QPixmap programPicture(int size);
// programPicture at 16, 32 and 48 pixels.
QIcon programIcon();

} // namespace pictures

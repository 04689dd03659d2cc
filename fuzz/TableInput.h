#pragma once

#include <QByteArrayView>

// Takes `bytes` as the program's "table.db", opens it through the data module and walks it
// as the windows do: the count, the first record, every field of the records reached by First
// and MoveBy, a step backwards, then one add (Insert, the six writes, the commit) into
// whatever the file holds. A damaged or hostile file may refuse any step with EDatabaseError
// or EDBEngineError; those are taken as answers and the walk goes on. Any other failure
// leaves. Works in a private temporary directory, made the working directory for the call.
void walkTableFile(QByteArrayView bytes);

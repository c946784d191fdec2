#pragma once
#include <QString>

#include "categories/categoryfolders.h"

// Why 新建 made no category folder of the name the user typed, in one sentence.
QString CategoryFailureText(const CategoryFailure& failure, const QString& name);

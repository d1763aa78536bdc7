#pragma once
// The workbook engine in one include: Application, Workbooks, Workbook,
// Worksheet, Range and the constants (see each header for its usage).
#include "platform/excel/application.h"
#include "platform/excel/range.h"
#include "platform/excel/shape.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/xl_types.h"

#pragma once
// The sample job: a workbook of cutting lists for a small residential
// project, two buildings, a dozen window types of three series, laid out on
// pages of 34 rows as the suite reads them. Item quantities are formulas over
// the window count of the list's first page, as a shop keeps them.
namespace fx::excel {
class Workbook;
}

namespace fx::samples {

// Fills a new workbook (Sheet1..3) with the sample job: sheets "1#楼" and "2#楼".
void buildSampleJob(excel::Workbook *book);

} // namespace fx::samples

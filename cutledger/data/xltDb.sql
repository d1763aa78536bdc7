-- The template library of a new install: the templates (data) and the two
-- pick lists of the page-information dialog, all empty.
CREATE TABLE data (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  mc TEXT COLLATE NOCASE,
  xl TEXT COLLATE NOCASE,
  bmp BLOB,
  xls BLOB,
  bz TEXT COLLATE NOCASE
);
CREATE TABLE xmName (xmName TEXT COLLATE NOCASE);
CREATE TABLE xcys (xcys TEXT COLLATE NOCASE);

-- The template library of a new install: the templates (data) and the two
-- pick lists of the page-information dialog. The tables are defined once, by
-- the "template" schema of fx_mkinstall (templateTables()).
-- The pick lists come with a few entries, so that the page-information
-- dialog offers something on a new install; the starter templates are added
-- by cutledger_mklibrary from the sample job.
INSERT INTO xmName (xmName) VALUES ('阳光花园一期');
INSERT INTO xmName (xmName) VALUES ('阳光花园二期');
INSERT INTO xmName (xmName) VALUES ('滨江小区');
INSERT INTO xcys (xcys) VALUES ('白色');
INSERT INTO xcys (xcys) VALUES ('银白色');
INSERT INTO xcys (xcys) VALUES ('香槟色');
INSERT INTO xcys (xcys) VALUES ('古铜色');
INSERT INTO xcys (xcys) VALUES ('深灰色');

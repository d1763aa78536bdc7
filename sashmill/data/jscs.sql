-- The strength-data database jscs.mdb as it ships.
-- cs: basic wind pressure wp50 (Pa, 50-year return period) of representative
-- cities; station is the province-level region. The figures are demonstration
-- values laid out as the load code GB 50009-2001 tabulates them, not a copy of
-- its table (see README.md): check them before relying on a result.
-- xc: the profile library; the shipped sections of common 6063-T5 profiles
-- (strengths in N/mm², thickness mm, area cm², E N/mm², moments cm⁴, moduli cm³)
-- with a picture of each section (PNG bytes).
CREATE TABLE cs (station TEXT, city TEXT, wp50 INTEGER);
CREATE TABLE xc (xl TEXT, mc TEXT, fa REAL, fv REAL, t REAL, A REAL, E REAL, Ix REAL, Iy REAL,
                 Wx1 REAL, Wx2 REAL, Wy1 REAL, Wy2 REAL, Sx1 REAL, Sx2 REAL, Sy1 REAL, Sy2 REAL, pic BLOB);

INSERT INTO cs VALUES ('北京', '北京市', 450);
INSERT INTO cs VALUES ('天津', '天津市', 500);
INSERT INTO cs VALUES ('天津', '塘沽', 550);
INSERT INTO cs VALUES ('上海', '上海市', 550);
INSERT INTO cs VALUES ('重庆', '重庆市', 400);
INSERT INTO cs VALUES ('河北', '石家庄', 350);
INSERT INTO cs VALUES ('河北', '唐山', 400);
INSERT INTO cs VALUES ('河北', '秦皇岛', 450);
INSERT INTO cs VALUES ('山西', '太原', 400);
INSERT INTO cs VALUES ('山西', '大同', 550);
INSERT INTO cs VALUES ('内蒙古', '呼和浩特', 550);
INSERT INTO cs VALUES ('内蒙古', '包头', 550);
INSERT INTO cs VALUES ('辽宁', '沈阳', 550);
INSERT INTO cs VALUES ('辽宁', '大连', 650);
INSERT INTO cs VALUES ('辽宁', '丹东', 550);
INSERT INTO cs VALUES ('吉林', '长春', 650);
INSERT INTO cs VALUES ('吉林', '吉林', 500);
INSERT INTO cs VALUES ('黑龙江', '哈尔滨', 550);
INSERT INTO cs VALUES ('黑龙江', '齐齐哈尔', 450);
INSERT INTO cs VALUES ('江苏', '南京', 400);
INSERT INTO cs VALUES ('江苏', '徐州', 350);
INSERT INTO cs VALUES ('江苏', '连云港', 550);
INSERT INTO cs VALUES ('江苏', '南通', 450);
INSERT INTO cs VALUES ('浙江', '杭州', 450);
INSERT INTO cs VALUES ('浙江', '宁波', 500);
INSERT INTO cs VALUES ('浙江', '温州', 600);
INSERT INTO cs VALUES ('浙江', '舟山', 850);
INSERT INTO cs VALUES ('安徽', '合肥', 350);
INSERT INTO cs VALUES ('安徽', '蚌埠', 350);
INSERT INTO cs VALUES ('福建', '福州', 700);
INSERT INTO cs VALUES ('福建', '厦门', 800);
INSERT INTO cs VALUES ('江西', '南昌', 450);
INSERT INTO cs VALUES ('江西', '九江', 350);
INSERT INTO cs VALUES ('山东', '济南', 450);
INSERT INTO cs VALUES ('山东', '青岛', 600);
INSERT INTO cs VALUES ('山东', '烟台', 550);
INSERT INTO cs VALUES ('河南', '郑州', 450);
INSERT INTO cs VALUES ('河南', '洛阳', 400);
INSERT INTO cs VALUES ('湖北', '武汉', 350);
INSERT INTO cs VALUES ('湖北', '宜昌', 300);
INSERT INTO cs VALUES ('湖南', '长沙', 350);
INSERT INTO cs VALUES ('湖南', '岳阳', 400);
INSERT INTO cs VALUES ('广东', '广州', 500);
INSERT INTO cs VALUES ('广东', '深圳', 750);
INSERT INTO cs VALUES ('广东', '汕头', 800);
INSERT INTO cs VALUES ('广东', '湛江', 800);
INSERT INTO cs VALUES ('广西', '南宁', 350);
INSERT INTO cs VALUES ('广西', '北海', 750);
INSERT INTO cs VALUES ('海南', '海口', 750);
INSERT INTO cs VALUES ('海南', '三亚', 850);
INSERT INTO cs VALUES ('四川', '成都', 300);
INSERT INTO cs VALUES ('贵州', '贵阳', 300);
INSERT INTO cs VALUES ('云南', '昆明', 300);
INSERT INTO cs VALUES ('西藏', '拉萨', 300);
INSERT INTO cs VALUES ('陕西', '西安', 350);
INSERT INTO cs VALUES ('甘肃', '兰州', 300);
INSERT INTO cs VALUES ('青海', '西宁', 350);
INSERT INTO cs VALUES ('宁夏', '银川', 650);
INSERT INTO cs VALUES ('新疆', '乌鲁木齐', 600);

INSERT INTO xc (xl, mc, fa, fv, t, A, E, Ix, Iy, Wx1, Wx2, Wy1, Wy2, Sx1, Sx2, Sy1, Sy2, pic)
  VALUES ('50系列', '5001', 85.5, 49.6, 1.4, 3.42, 70000, 12.85, 5.96, 4.37, 4.55, 2.38, 2.41, 2.72, 2.68, 1.62, 1.59, x'89504e470d0a1a0a0000000d4948445200000048000000320800000000da3fc23c000000374944415478da63f84f25c030cc0d62a0100c6e8328089c5183460d1a3568d4a05183460d1a3568d4a0518346a841c3b5793cda3bc20b001c0eacee52992b740000000049454e44ae426082');
INSERT INTO xc (xl, mc, fa, fv, t, A, E, Ix, Iy, Wx1, Wx2, Wy1, Wy2, Sx1, Sx2, Sy1, Sy2, pic)
  VALUES ('60系列', '6002', 85.5, 49.6, 1.4, 4.21, 70000, 24.67, 9.12, 6.98, 7.21, 3.04, 3.11, 4.35, 4.28, 2.07, 2.02, x'89504e470d0a1a0a0000000d49484452000000540000003808000000004636803c0000003d4944415478daedd8b10d00300804b1df7f69b202059182e2ab910b3a485d28d0ca603bd1c6a21a435028140a8542a15028140a7d0ffdf9e0f54319ed00e2cb0fc4c6e1467f0000000049454e44ae426082');
INSERT INTO xc (xl, mc, fa, fv, t, A, E, Ix, Iy, Wx1, Wx2, Wy1, Wy2, Sx1, Sx2, Sy1, Sy2, pic)
  VALUES ('70系列', '7003', 85.5, 49.6, 1.8, 5.96, 70000, 48.31, 15.74, 11.26, 11.58, 4.73, 4.81, 7.02, 6.95, 3.21, 3.16, x'89504e470d0a1a0a0000000d49484452000000600000003c0800000000bcbfe068000000414944415478daedd8b1090030100240f75f3a59c1109e6fce5ab8c2ce9ce1045001190ae00d2827abab00000000000000000000000000003f803b6717706bae02178167737c0a1a63e40000000049454e44ae426082');

CREATE TABLE Größe (straße TEXT, "ñandú ü" INT);

# The photo database layer. Seeds: fuzz/photodb_seeds.py.
quendrel_add_fuzzer(fuzz_dbread SOURCES photodb_dbread.cpp LIBS quendrel_photodb)
quendrel_add_fuzzer(fuzz_bmpreader SOURCES photodb_bmpreader.cpp LIBS quendrel_photodb)
# Whole databases through the catalogue, and a save of what opened.
quendrel_add_fuzzer(fuzz_catalogue SOURCES photodb_catalogue.cpp LIBS quendrel_photodb)

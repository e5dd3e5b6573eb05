# Decoder sources and codec libraries, filled in as the decoders land.

# Decoder tests, filled in as the decoders land.

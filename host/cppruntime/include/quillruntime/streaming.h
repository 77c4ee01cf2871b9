// Stand-in stream interfaces named by the serialisation functions of generated programs.
#pragma once

class IInputStream;
class IOutputStream;

// NAME, MODULE, END and ENDMOD.
#pragma once

void NameDirective(bool isModule);
void EndDirective(bool isEndmod);

#include "FactoryBank.h"

void buildFactoryBank (FactoryBank&)
{
}

const std::vector<float>& getPresetLevelTrims()
{
    static const std::vector<float> trims;
    return trims;
}

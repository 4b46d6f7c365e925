--------------------------------------------------------------------------------
-- zri_cfg_pkg: what one project decides about its debug core. Generated from
-- zri_cfg_pkg_x.vhd; every value between angle brackets is filled in.
--
-- Per-unit constants hold sixteen slots, slot 15 first; a slot at or above
-- c_CU_CNT holds a harmless default.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.zri_pkg.all;

package zri_cfg_pkg is

   -- Link
   constant c_REFCLK_SHARED                 : natural := <RefClkShared>;   -- the user design buffers the reference clock
   constant c_LINK_WIDTH                    : natural := <LinkWidth>;      -- upstream transceivers
   constant c_GT_DATA_WIDTH                 : natural := <GtDataWidth>;    -- bits per upstream lane and user clock
   constant c_GT_RX_DATA_WIDTH              : natural := <GtRxDataWidth>;  -- bits of the downstream lane
   constant c_FULL_DUPLEX                   : natural := <FullDuplex>;     -- 1: downstream over a transceiver, 0: I2C

   -- Capture units
   constant c_CU_PRESENCE                   : std_logic_vector(15 downto 0) := <CuPresence>;
   constant c_CU_CNT                        : natural := <NrOfCu>;
   constant c_NR_OF_DATA_SETS               : t_cu_integers := (<NrOfDataSets>);
   constant c_NR_OF_INPUT_PIPES             : t_cu_integers := (<NrOfInputPipes>);
   constant c_INPUT_RESYNC                  : t_cu_integers := (<InputResync>);
   constant c_EXTD_FREQ_RANGE               : t_cu_integers := (<ExtdFreqRange>);
   constant c_BARREL_SHIFTER                : t_cu_integers := (<BarrelShifter>);
   constant c_WITH_DATA_PORT                : t_cu_integers := (<WithDataPort>);
   constant c_DATA_PORT_WIDTH               : t_cu_integers := (<DataPortWidth>);
   constant c_TRIGGER_PORT_WIDTH            : t_cu_integers := (<TriggerPortWidth>);
   constant c_FRONTEND_TYPE                 : t_cu_integers := (<FrontendType>);
   constant c_NR_OF_BYTES_FOR_CU_CONFIG     : t_cu_integers := (<NrOfBytesForCUConfiguration>);
   constant c_WITH_EVENT_COUNTER            : t_cu_integers := (<WithEventCounter>);
   constant c_EVENT_COUNTER_WIDTH           : t_cu_integers := (<EventCounterWidth>);
   constant c_WITH_COMPARE                  : t_cu_integers := (<WithCompare>);
   constant c_WITH_RANGE                    : t_cu_integers := (<WithRange>);
   constant c_WITH_VALID_EVENT              : t_cu_integers := (<WithValidEvent>);
   constant c_WIDTH_OF_MEMORY_ADDRESS_BUS   : t_cu_integers := (<WithOfMemoryAddressBus>);
   constant c_WITH_TIMESTAMP                : t_cu_integers := (<WithTimestamp>);
   constant c_WITH_LOST_TRIGGER             : t_cu_integers := (<WithLostTrigger>);
   constant c_INSERT_PIPE_FOR_HIGH_FREQ     : t_cu_integers := (<InsertPipeForHighCaptureFreq>);

   -- Cross-triggering
   constant c_WITH_CROSS_TRIG               : natural := <WithCrossTrig>;
   constant c_WITH_CROSS_TRIG_CORR          : natural := <WithCrossTrigCorr>;
   constant c_WITH_CROSS_TRIG_MULTI_IP      : natural := <WithCrossTrigMultiIP>;  -- time reference from the ports
   constant c_WITH_CROSS_TRIG_TIME_REF      : natural := <WithCrossTrigTimeRef>;
   constant c_CROSS_TRIG_TIME_REF_SOURCE    : string  := <CrossTrigTimeRefSource>;  -- "CU_CLK", "GT_REFCLK", "GT_TXUSRCLK"
   constant c_CROSS_TRIG_TIME_REF_CU_CLK    : natural := <CrossTrigTimeRefCuClkIndex>;
   constant c_CROSS_TRIG_TIME_REF_PLL_BYPASS: natural := <CrossTrigTimeRefPllBypass>;
   constant c_CROSS_TRIG_TIME_REF_PLL_RANGE : natural := <CrossTrigTimeRefPllRange>;  -- 0 150 MHz, 1 300 MHz, 2 450 MHz, 3 600 MHz

   -- Virtual ports (none in this core)
   constant c_VIRTUAL_PORT_CNT              : natural := 0;
   constant c_VIRTUAL_PORT_WIDTH            : natural := 1;
   constant c_VIRTUAL_PORT_DEFAULT          : std_logic_vector(0 downto 0) := "0";

end package zri_cfg_pkg;
